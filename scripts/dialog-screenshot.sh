#!/usr/bin/env bash
# Shows the real options dialog - dialog 104 of the Windows build's
# Vantrel.dli, opened by `vantrel.exe import` under Wine - on a virtual X
# display and saves a picture of it.
#   scripts/dialog-screenshot.sh [OUTPUT.png]     (default: docs/dialog104.png)
# The Windows tree is build-win (VANTREL_WINDOWS_BUILD to change it); it is
# configured and built when vantrel.exe is missing. The dialog is shown in a
# Wine prefix of its own that uses Wine's X11 driver.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${1:-docs/dialog104.png}
case "$out" in /*) ;; *) out=$root/$out ;; esac
build=${VANTREL_WINDOWS_BUILD:-build-win}
case "$build" in /*) ;; *) build=$root/$build ;; esac

scripts/setup-windows.sh
if [ ! -f "$build/bin/vantrel.exe" ] || [ ! -f "$build/bin/Vantrel.dli" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
  cmake --build "$build" --target vantrel Vantrel >/dev/null
fi

export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX=$build/wine-x11
if [ ! -f "$WINEPREFIX/.vantrel-x11" ]; then
  # The build's prefix settings (fonts, unmanaged windows), then the X11
  # graphics driver instead of the null one.
  cmake/wine-run.sh --prefix "$WINEPREFIX" cmd.exe /c exit
  (unset DISPLAY; wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11 /f >/dev/null 2>&1)
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  touch "$WINEPREFIX/.vantrel-x11"
fi

mkdir -p "$(dirname "$out")"
export VANTREL_SHOT_OUT=$out VANTREL_SHOT_EXE=$build/bin/vantrel.exe
xvfb-run -a -s "-screen 0 800x600x24" bash -c '
  set -u
  wine "$VANTREL_SHOT_EXE" import examples/sample.mli >/dev/null 2>&1 </dev/null &
  pid=$!
  id=""
  for _ in $(seq 1 150); do
    id=$(xwininfo -root -tree 2>/dev/null | awk "/\"Vantrel Import Plugin\"/ { print \$1; exit }")
    [ -n "$id" ] && break
    sleep 0.2
  done
  status=1
  if [ -n "$id" ]; then
    sleep 1 # let it finish drawing
    import -window "$id" "$VANTREL_SHOT_OUT" && status=0
  else
    echo "dialog-screenshot.sh: the dialog did not show" >&2
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  exit $status
'
echo "saved $out"
