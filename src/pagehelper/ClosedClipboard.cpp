// Qt WebEngine hands Chromium's clipboard to QClipboard (every copy, cut,
// selection and paste, the Clipboard API's included) and Chromium's drags to
// QDrag. The page is hostile and its script can undo anything done inside it
// (document.open() erases every listener), so the helper closes both below
// Chromium: this program defines the members of QClipboard and QDrag that Qt
// WebEngine calls, and since a program's own symbols come first in the
// dynamic linker's lookup, those calls land here and never reach the X
// server. Nothing else in the helper uses the clipboard or drags.
#include "ClosedClipboard.h"

#include <QClipboard>
#include <QDrag>
#include <QMimeData>

#if defined(Q_OS_UNIX)
#include <dlfcn.h>
#endif

// A copy, a cut or a selection the page makes (or the user's keys in it):
// dropped, so the user's CLIPBOARD and PRIMARY stay as they were.
void QClipboard::setMimeData(QMimeData* data, Mode)
{
    delete data;
}

void QClipboard::clear(Mode) {}

// A paste in the page (keys, middle click, a script): there is nothing.
const QMimeData* QClipboard::mimeData(Mode) const
{
    static const QMimeData nothing;
    return &nothing;
}

QString QClipboard::text(Mode) const
{
    return {};
}

// Chromium then keeps no PRIMARY selection at all.
bool QClipboard::supportsSelection() const
{
    return false;
}

// A drag out of the page ends before it starts: nothing the page chose lands
// on another window. Qt deletes a finished drag later; so does this.
Qt::DropAction QDrag::exec(Qt::DropActions)
{
    deleteLater();
    return Qt::IgnoreAction;
}

namespace {
// What Qt WebEngine 6 calls (its imports), by their mangled names.
constexpr const char* kClosed[] = {
    "_ZN10QClipboard11setMimeDataEP9QMimeDataNS_4ModeE",
    "_ZN10QClipboard5clearENS_4ModeE",
    "_ZNK10QClipboard8mimeDataENS_4ModeE",
    "_ZNK10QClipboard4textENS_4ModeE",
    "_ZNK10QClipboard17supportsSelectionEv",
    "_ZN5QDrag4execE6QFlagsIN2Qt10DropActionEE",
};
} // namespace

bool ClipboardAndDragsClosed()
{
#if defined(Q_OS_UNIX)
    // Qt WebEngine's calls bind as a lookup from the global scope does: each
    // must find the object that holds this function, the program.
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void*>(&ClipboardAndDragsClosed), &self))
        return false;
    for (const char* name : kClosed) {
        Dl_info found{};
        void* symbol = dlsym(RTLD_DEFAULT, name);
        if (!symbol || !dladdr(symbol, &found) || found.dli_fbase != self.dli_fbase)
            return false;
    }
    return true;
#else
    // A Windows DLL binds its imports to the DLL that exports them: nothing
    // here takes Qt's place, and no page is shown.
    return false;
#endif
}
