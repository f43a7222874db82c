# Shared by the walks on a virtual display (scripts/xvfb-walk, scripts/xvfb-cloud-walk):
# sourced after $root, $out and $wm (a window manager to run, or "") are set.
# Installs the tools when run as root, starts Xvfb (and the window manager),
# and offers the helpers below. Needs Xvfb, xdotool (keys through XTEST, as a
# keyboard would give them), xwd and netpbm (and the window manager).
tools=(xvfb xdotool x11-apps netpbm)
[ -n "${wm:-}" ] && tools+=("$wm")
if ! command -v xdotool >/dev/null || ! command -v xwd >/dev/null || ! command -v pnmtopng >/dev/null ||
   { [ -n "${wm:-}" ] && ! command -v "$wm" >/dev/null; }; then
  if [ "$(id -u)" -ne 0 ]; then echo "Run as root: apt-get install -y ${tools[*]}"; exit 1; fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${tools[@]}" >/dev/null
fi

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb=$!
app=""
wmpid=""
extra_pids=()
# Every step runs whatever the one before gave (set -e must not cut it short).
cleanup() {
  set +e
  if [ -n "$app" ] && kill "$app" 2>/dev/null; then sleep 1; kill -9 "$app" 2>/dev/null; fi
  pkill -P "$$" hxrendo 2>/dev/null
  for p in "${extra_pids[@]}"; do kill "$p" 2>/dev/null; done
  [ -n "$wmpid" ] && kill "$wmpid" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  return 0
}
trap cleanup EXIT
export DISPLAY="$display"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
if [ -n "${wm:-}" ]; then
  "$wm" >"$out/wm.log" 2>&1 &
  wmpid=$!
  sleep 1
fi

step=0
: >"$out/walk.txt"
log() { echo "$*" | tee -a "$out/walk.txt"; }
# Windows drawn with an alpha channel read black from the root window: shoot the window itself.
shot() {
  step=$((step + 1))
  local f; f="$out/$(printf %02d "$step")-$2.png"
  xwd -silent -id "$1" | xwdtopnm 2>/dev/null | pnmtopng >"$f"
  log "screenshot $f"
}
# The first window whose title is exactly $1, waiting up to $2 seconds.
wait_window() {
  local w
  for _ in $(seq $(($2 * 5))); do
    w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.2
  done
  return 1
}
gone() { for _ in $(seq $(($2 * 5))); do xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0; sleep 0.2; done; return 1; }
press() { xdotool windowfocus --sync "$1" 2>/dev/null || true; sleep 0.3; xdotool key "${@:2}"; }
fail() { log "FAILED: $*"; xwd -silent -root | xwdtopnm 2>/dev/null | pnmtopng >"$out/failed-root.png"; exit 1; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Logon as operator 10, page 1, page 2 and the data-selection dialog opened
# with the button that has the focus there; sets $wizard and $dialog.
walk_to_the_data_selection() {
  local logon
  logon=$(wait_window "ログイン" 300) || fail "the logon window did not appear"
  log "logon window after $(( ($(date +%s%N) - started) / 1000000 )) ms (a first run includes the build and the demo root)"
  shot "$logon" logon
  press "$logon" 1 0 Tab
  press "$logon" Return Return
  gone "ログイン" 20 || { shot "$logon" logon-refused; fail "the logon window stayed"; }

  wizard=$(xdotool search --onlyvisible --name "^消費税の.*" | head -1) || fail "no wizard window"
  shot "$wizard" page1
  press "$wizard" Return
  sleep 2
  shot "$wizard" page2
  # The open-data-selection button has the focus on page 2: Enter presses it.
  press "$wizard" Return
  dialog=$(wait_window "データ選択" 60) || fail "the data-selection dialog did not appear"
  sleep 1
  shot "$dialog" data-selection
}

# Whether two screenshots show the same pixels in the region at x y (of a
# button of the wizard, 88 x 26, unless a width and height follow).
same_region() {
  local a b
  a=$(pngtopnm "$1" | pamcut -left "$3" -top "$4" -width "${5:-88}" -height "${6:-26}" | md5sum)
  b=$(pngtopnm "$2" | pamcut -left "$3" -top "$4" -width "${5:-88}" -height "${6:-26}" | md5sum)
  [ "$a" = "$b" ]
}

# Sends the window $1 the close request of a window manager's close box
# (WM_DELETE_WINDOW), through libX11 from Debian's python3.
request_close() {
  /usr/bin/python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]
class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
x.XFlush.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
e = XEvent()
e.xclient.type = 33  # ClientMessage
e.xclient.window = int(sys.argv[1])
e.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.xclient.format = 32
e.xclient.l[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, int(sys.argv[1]), 0, 0, ctypes.byref(e))
x.XFlush(d)
PY
}

# The display drawn above may be taken by another walk's Xvfb (which then
# answers in its place): unless the lock file names our own server, an Xvfb
# on a display it picks itself as free. A walk that calls this sources the
# file with wm="" and starts its window manager with start_wm afterwards.
own_display() {
  local n="${display#:}"
  if [ "$(tr -d ' ' <"/tmp/.X$n-lock" 2>/dev/null)" != "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    rm -f "$out/xvfb.display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$out/xvfb.display" >"$out/xvfb.log" 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do [ -s "$out/xvfb.display" ] && break; sleep 0.1; done
    [ -s "$out/xvfb.display" ] || { echo "Xvfb did not start: $(cat "$out/xvfb.log")"; exit 1; }
    display=":$(head -1 "$out/xvfb.display")"
    export DISPLAY="$display"
    for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
  fi
}
start_wm() {
  "$1" >"$out/wm.log" 2>&1 &
  wmpid=$!
  sleep 1
}
# Shoots a window by its id from the screen's own pixels where it lies (what
# the user sees there), read with XGetImage through python3's ctypes and
# libX11; the window is not moved. shot (xwd) goes through xwd's code for
# several colormaps (Qt gives its windows a colormap of their own), which reads
# a window lying wholly within a lower one of the same visual and colormap from
# that lower window, where it is covered: black on this display.
shot_screen() {
  step=$((step + 1))
  local f; f="$out/$(printf %02d "$step")-$2.png"
  /usr/bin/python3 - "$1" <<'PY' | pnmtopng >"$f"
import ctypes, sys
from ctypes import POINTER, Structure, byref, c_char_p, c_int, c_uint, c_ulong, c_void_p
x11 = ctypes.CDLL("libX11.so.6")
class XImage(Structure):
    _fields_ = [("width", c_int), ("height", c_int), ("xoffset", c_int), ("format", c_int), ("data", c_void_p),
                ("byte_order", c_int), ("bitmap_unit", c_int), ("bitmap_bit_order", c_int), ("bitmap_pad", c_int),
                ("depth", c_int), ("bytes_per_line", c_int), ("bits_per_pixel", c_int),
                ("red_mask", c_ulong), ("green_mask", c_ulong), ("blue_mask", c_ulong)]
class XWindowAttributes(Structure):
    _fields_ = [("x", c_int), ("y", c_int), ("width", c_int), ("height", c_int), ("border_width", c_int),
                ("depth", c_int), ("visual", c_void_p), ("root", c_ulong), ("rest", ctypes.c_byte * 256)]
x11.XOpenDisplay.restype = c_void_p
x11.XOpenDisplay.argtypes = [c_char_p]
x11.XGetWindowAttributes.argtypes = [c_void_p, c_ulong, POINTER(XWindowAttributes)]
x11.XTranslateCoordinates.argtypes = [c_void_p, c_ulong, c_ulong, c_int, c_int, POINTER(c_int), POINTER(c_int),
                                      POINTER(c_ulong)]
x11.XGetImage.restype = POINTER(XImage)
x11.XGetImage.argtypes = [c_void_p, c_ulong, c_int, c_int, c_uint, c_uint, c_ulong, c_int]
display = x11.XOpenDisplay(None)
window = int(sys.argv[1], 0)
attrs = XWindowAttributes()
if not display or not x11.XGetWindowAttributes(display, window, byref(attrs)):
    sys.exit("no window " + sys.argv[1])
rx, ry, child = c_int(), c_int(), c_ulong()
x11.XTranslateCoordinates(display, window, attrs.root, 0, 0, byref(rx), byref(ry), byref(child))
shot = x11.XGetImage(display, attrs.root, rx.value, ry.value, attrs.width, attrs.height, 0xFFFFFFFF, 2)
if not shot:
    sys.exit("the window lies outside the screen")
im = shot.contents
if im.bits_per_pixel != 32 or im.byte_order != 0 or im.red_mask != 0xFF0000:
    sys.exit("a screen of another pixel layout than 32-bit BGRX")
raw = ctypes.string_at(im.data, im.bytes_per_line * im.height)
rgb = bytearray(3 * im.width * im.height)
for row in range(im.height):
    line = raw[row * im.bytes_per_line:row * im.bytes_per_line + 4 * im.width]
    start = 3 * im.width * row
    for channel, source in ((0, 2), (1, 1), (2, 0)):
        rgb[start + channel:start + 3 * im.width:3] = line[source::4]
sys.stdout.buffer.write(b"P6\n%d %d\n255\n" % (im.width, im.height) + bytes(rgb))
PY
  log "screenshot $f"
}
