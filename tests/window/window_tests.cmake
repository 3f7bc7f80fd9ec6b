# The player window, against the libvlc test double and against real libvlc.
corvanite_add_test(tst_window_start SOURCES window/tst_window_start.cpp window/window_fixture.h
                   LIBS corvanite_windows corvanite_engine_double corvanite_test_support
                   OWN_X LABELS "window;teardown")
corvanite_add_test(tst_window_controls SOURCES window/tst_window_controls.cpp window/window_fixture.h
                   LIBS corvanite_windows corvanite_engine_double corvanite_test_support
                   OWN_X LABELS "window;events")
corvanite_add_test(tst_dialog_input SOURCES window/tst_dialog_input.cpp
                   LIBS corvanite_windows corvanite_engine_double corvanite_test_support
                   OWN_X LABELS "window")
# On real libvlc: what bounds a time runs as a timed test; the rest beside
# other tests. Each on an X server of its own.
corvanite_add_test(tst_window_vlc SOURCES window/tst_window_vlc.cpp window/vlc_window_fixture.h
                   window/window_fixture.h MEDIA TIMED COST 50
                   LIBS corvanite_windows corvanite_engine corvanite_test_support
                   LABELS "window;vlc")
# A seeded random run of the window's handlers: also built with both
# sanitizers (labels teardown and events).
corvanite_add_test(tst_window_random SOURCES window/tst_window_random.cpp
                   window/vlc_window_fixture.h window/window_fixture.h MEDIA OWN_X TIMEOUT 600
                   LIBS corvanite_windows corvanite_engine corvanite_test_support
                   LABELS "window;vlc;teardown;events")
corvanite_add_test(tst_window_playback SOURCES window/tst_window_playback.cpp
                   window/vlc_window_fixture.h window/window_fixture.h MEDIA OWN_X
                   LIBS corvanite_windows corvanite_engine corvanite_test_support
                   LABELS "window;vlc")
corvanite_add_test(tst_window_playlist SOURCES window/tst_window_playlist.cpp
                   window/vlc_window_fixture.h window/window_fixture.h MEDIA OWN_X
                   LIBS corvanite_windows corvanite_engine corvanite_test_support
                   LABELS "window;vlc")
# The picture, from the playback process's memory to the video area.
corvanite_add_test(tst_window_picture SOURCES window/tst_window_picture.cpp
                   window/vlc_window_fixture.h window/window_fixture.h MEDIA OWN_X
                   LIBS corvanite_windows corvanite_engine corvanite_test_support
                   LABELS "window;vlc")
if(TARGET corvanite-page)
    # The hostile pages time the player's answer: a timed test. The ordinary
    # ads time nothing and count only their page's CPU (a third of a core at
    # most) against the guard's budget in a window of wall time: they take
    # the timed tests' lock too, so that a hostile page spinning a core is
    # never beside them. What a page can reach times nothing. Each has an X
    # server (and so a clipboard) of its own.
    foreach(page_test tst_adwindow tst_pageads tst_pagereach)
        set(own_x OWN_X)
        if(page_test STREQUAL "tst_adwindow")
            set(own_x TIMED COST 90)
        endif()
        corvanite_add_test(${page_test} SOURCES window/${page_test}.cpp window/window_fixture.h window/page_fixture.h
                           LIBS corvanite_windows corvanite_engine_double corvanite_test_support
                           ${own_x} LABELS "window;web")
        target_compile_definitions(${page_test} PRIVATE
                                   CORVANITE_PAGE_HELPER="$<TARGET_FILE:corvanite-page>")
        add_dependencies(${page_test} corvanite-page)
    endforeach()
    # A drag source stands in for a helper whose page got out.
    target_compile_definitions(tst_pagereach PRIVATE
                               CORVANITE_DRAG_SOURCE="$<TARGET_FILE:drag_source>")
    add_dependencies(tst_pagereach drag_source)
    # The ordinary ads play clips made by the media fixture.
    set_tests_properties(tst_pageads PROPERTIES FIXTURES_REQUIRED media
                         RESOURCE_LOCK corvanite_timed)
endif()
# The desktop's media controls, on a session bus of the test's own.
# Neither it nor the next times the UI: each runs on an X server of its own.
corvanite_add_test(tst_mpris SOURCES window/tst_mpris.cpp window/window_fixture.h MEDIA BUS OWN_X
                   LIBS corvanite_mpris corvanite_windows corvanite_engine corvanite_test_support
                   LABELS "window;vlc;desktop")
# What the media controls tell a client, watched on the bus, against libvlc.
corvanite_add_test(tst_mpris_signals SOURCES window/tst_mpris_signals.cpp window/window_fixture.h MEDIA BUS OWN_X
                   LIBS corvanite_mpris corvanite_windows corvanite_engine
                   corvanite_test_support LABELS "window;vlc;desktop")
# The screen saver's hold where none answers, on a session bus of its own.
corvanite_add_test(tst_screensaver_hold SOURCES window/tst_screensaver_hold.cpp BUS
                   LIBS corvanite_mpris corvanite_windows corvanite_engine corvanite_state
                   LABELS "window;desktop")
corvanite_add_test(tst_translations SOURCES window/tst_translations.cpp
                   LIBS corvanite_windows corvanite_test_support OWN_X LABELS "window")

corvanite_serialize_tests()

# ctest starts the longest of the tests that run side by side first; a fresh
# build has no timings of its own to order them by (seconds, on two cores).
if(TARGET corvanite-page)
    set_tests_properties(tst_pageads PROPERTIES COST 95)
    # Its selection and drag tables start a helper for each of 70 rows: 161 s
    # on 15 cores, more on two.
    set_tests_properties(tst_pagereach PROPERTIES COST 160 TIMEOUT 600)
endif()
set_tests_properties(tst_mpris_signals PROPERTIES COST 45)
set_tests_properties(tst_window_playback PROPERTIES COST 35)
