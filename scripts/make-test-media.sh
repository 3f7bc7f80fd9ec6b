#!/bin/sh
# Makes the clips the tests play, with ffmpeg, into the folder given.
# Colours are fixed so that tests can recognise the picture on screen.
set -eu
out=${1:?usage: make-test-media.sh DIR}
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
# 4 s, 320x240, solid orange with a tone: the main clip.
ff -f lavfi -i "color=c=0xF08020:s=320x240:r=25:d=4" -f lavfi -i "sine=f=440:d=4" \
   -c:v libx264 -pix_fmt yuv420p -g 25 -c:a aac -shortest -movflags +faststart clip.mp4
# 20 s of the same picture, for whole-program runs that outlast the main clip.
ff -f lavfi -i "color=c=0xF08020:s=320x240:r=25:d=20" -c:v libx264 -pix_fmt yuv420p -g 50 \
   -movflags +faststart long.mp4
# 40 s with a tone: half a minute of playback with sound to play, or fail to.
ff -f lavfi -i "color=c=0xF08020:s=320x240:r=25:d=40" -f lavfi -i "sine=f=440:d=40" \
   -c:v libx264 -pix_fmt yuv420p -g 50 -c:a aac -shortest -movflags +faststart sound.mp4
# 2 s, solid blue: a second clip of another length.
ff -f lavfi -i "color=c=0x2040E0:s=320x240:r=25:d=2" -c:v libx264 -pix_fmt yuv420p -g 25 \
   -movflags +faststart short.mp4
# The main picture as MPEG-TS, for streaming over HTTP.
ff -f lavfi -i "color=c=0xF08020:s=320x240:r=25:d=4" -c:v libx264 -pix_fmt yuv420p -g 25 \
   -f mpegts clip.ts
# The 20 s clip as MPEG-TS: a stream that plays long enough to be acted on.
ff -i long.mp4 -c copy -f mpegts long.ts
# What ordinary ads show: a 300x250 animated GIF and a muted looping video
# (H.264 and VP9), moving pictures from ffmpeg's test source.
ff -f lavfi -i "testsrc2=s=300x250:r=10:d=3" -vf "split[a][b];[a]palettegen[p];[b][p]paletteuse" \
   -loop 0 banner.gif
ff -f lavfi -i "testsrc2=s=300x250:r=25:d=4" -c:v libx264 -pix_fmt yuv420p -an \
   -movflags +faststart banner.mp4
ff -f lavfi -i "testsrc2=s=300x250:r=25:d=4" -c:v libvpx-vp9 -b:v 300k -an banner.webm
# 8 s of two bars, red on the left and blue on the right, 640x360: a
# picture whose colour at each point is known. The same turned a quarter
# (rotation metadata only), and stored 360x360 with a 16:9 sample aspect
# (shown 640x360).
bars() { echo "color=c=0xE02020:s=$1x$2:r=25:d=8[l];color=c=0x2020E0:s=$1x$2:r=25:d=8[r];[l][r]hstack"; }
ff -filter_complex "$(bars 320 360)" -c:v libx264 -pix_fmt yuv420p -g 25 -movflags +faststart bars.mp4
ff -i bars.mp4 -c copy -metadata:s:v:0 rotate=90 bars-rotated.mp4
# The bars with one key frame in 8 s: a decoder started in its middle draws
# grey until it has one.
ff -filter_complex "$(bars 320 360)" -c:v libx264 -pix_fmt yuv420p -g 250 -movflags +faststart \
   bars-longgop.mp4
ff -filter_complex "$(bars 180 360),setsar=16/9" -c:v libx264 -pix_fmt yuv420p -g 25 \
   -movflags +faststart bars-sar.mp4
# The bars as a DVD-style MPEG-2 program stream, 720x576 at 16:9 (a 64:45
# sample aspect, told only in its sequence header); as a broadcast TS,
# 720x576 at 4:3 (16:15); and as 1080i H.264 in a TS, whose coded height is
# 1088 and visible height 1080.
ff -filter_complex "$(bars 360 576)" -c:v mpeg2video -aspect 16:9 -b:v 2M -t 4 -f mpeg bars-dvd.mpg
ff -filter_complex "$(bars 360 576)" -c:v mpeg2video -aspect 4:3 -b:v 2M -t 4 -f mpegts \
   bars-broadcast.ts
ff -filter_complex "$(bars 960 1080)" -c:v libx264 -preset ultrafast -pix_fmt yuv420p \
   -flags +ildct+ilme -x264-params tff=1 -t 4 -f mpegts bars-1080i.ts
# The bars with a subtitle file beside them, which libvlc finds by its name:
# white text over the whole clip.
cp bars.mp4 subtitled.mp4
printf '1\n00:00:00,000 --> 00:00:08,000\nCORVANITE SUBTITLE LINE\n' > subtitled.srt
# The bars as an interlaced broadcast TS (MPEG-2, top field first).
ff -filter_complex "$(bars 320 360)" -c:v mpeg2video -flags +ildct+ilme -top 1 -b:v 2M \
   -f mpegts bars-interlaced.ts
# 30 s of Matroska, then zeros to 1 TiB (a sparse file: a few KiB on disk),
# which libvlc reads on for hours at a full core without playing.
ff -f lavfi -i "color=c=0xF08020:s=320x240:r=25:d=30" -c:v libx264 -pix_fmt yuv420p -g 50 \
   sparse.mkv
truncate -s 1T sparse.mkv
# 10 s of moving pictures at 1 Mbit/s with a tone (1.4 MB): more than
# libvlc keeps of a stream read over HTTP, so a seek back is read from the
# server again.
ff -f lavfi -i "testsrc2=s=640x360:r=25:d=10" -f lavfi -i "sine=f=440:d=10" \
   -c:v libx264 -preset ultrafast -b:v 1M -pix_fmt yuv420p -g 25 -c:a aac -shortest \
   -movflags +faststart seek.mp4
# 10 s of black with a white picture and a 1 kHz beep for 80 ms at each
# whole second: sound and picture in step. Uncompressed sound, so that no
# encoder's delay moves it.
ff -f lavfi -i "color=c=black:s=320x240:r=25:d=10,drawbox=c=white:t=fill:enable='lt(mod(t,1),0.08)'" \
   -f lavfi -i "aevalsrc='if(lt(mod(t,1),0.08),0.8*sin(2*PI*1000*t),0)|if(lt(mod(t,1),0.08),0.8*sin(2*PI*1000*t),0)':s=48000:d=10" \
   -c:v libx264 -pix_fmt yuv420p -g 25 -c:a pcm_s16le -shortest flash.mkv
# Sound alone, a steady 440 Hz tone at half scale: a system sound's length
# (1.4 s, 44.1 kHz mono), 2 s and 5 s (48 kHz stereo), each to be heard whole.
tone() { echo "aevalsrc='0.5*sin(2*PI*440*t)':s=$1:d=$2"; }
ff -f lavfi -i "$(tone 44100 1.4)" -ac 1 -c:a pcm_s16le tone-1400ms.wav
ff -f lavfi -i "$(tone 48000 2)" -ac 2 -c:a pcm_s16le tone-2s.wav
ff -f lavfi -i "$(tone 48000 5)" -ac 2 -c:a pcm_s16le tone-5s.wav
# 4 s of AC-3 5.1, each of its six channels the same 440 Hz tone, at a
# quarter of full scale and at 0.7: surround to be heard at its level, and
# loud surround that a mix-down that adds the channels would clip.
surround() {
    ch="$1*sin(2*PI*440*t)"
    ff -f lavfi -i "aevalsrc='$ch|$ch|$ch|$ch|$ch|$ch':s=48000:d=4:channel_layout=5.1" \
       -c:a ac3 -b:a 448k "$2"
}
surround 0.25 surround.ac3
surround 0.7 surround-loud.ac3
: > empty.mp4
head -c 65536 /dev/urandom > random.mp4
touch .complete
