#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, the way CTest and
# test discovery call it (CMAKE_CROSSCOMPILING_EMULATOR):
#   wine-run.sh [--prefix DIR] PROGRAM.exe [ARG...]
#
# - The Wine prefix is DIR (the toolchain passes <build dir>/wine), or
#   $VANTREL_WINEPREFIX when that is set. It is made on first use, under a
#   lock, in a temporary folder that is renamed when complete, so programs
#   started in parallel all find a whole prefix. It uses Wine's null graphics
#   driver (dialogs run without a display), Wine's own fonts, unmanaged
#   windows (so that under Xvfb a dialog has its caption and no delay), and
#   no crash dialog (a faulting program ends with a backtrace on standard
#   error instead of waiting for a person).
# - The program's output goes to temporary files printed after it ends:
#   Wine's helper processes would otherwise hold the output pipe open for a
#   few seconds after the program has finished. Carriage returns written by
#   Wine's C run time are removed.
# - The program's exit status is this script's exit status. A run that Wine
#   itself crashes (SIGSEGV) is repeated, up to three runs.
set -uo pipefail

prefix=""
if [ "${1:-}" = "--prefix" ]; then
  prefix=$2
  shift 2
fi
[ -n "${VANTREL_WINEPREFIX:-}" ] && prefix=$VANTREL_WINEPREFIX
if [ -z "$prefix" ] || [ $# -eq 0 ]; then
  echo "usage: wine-run.sh [--prefix DIR] PROGRAM.exe [ARG...]" >&2
  exit 2
fi
case "$prefix" in /*) ;; *) prefix=$PWD/$prefix ;; esac

export WINEARCH=win32
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs .NET or HTML, and asking for them
# would wait on a download prompt.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

# Builds the prefix in $1 (which must not exist yet).
make_prefix() {
  local dir=$1
  WINEPREFIX=$dir wineboot --init >/dev/null 2>&1 || return 1
  WINEPREFIX=$dir wineserver -w
  WINEPREFIX=$dir wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 || return 1
  WINEPREFIX=$dir wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || return 1
  # A program that faults: the debugger prints its backtrace and ends it,
  # with no crash dialog waiting for a person.
  WINEPREFIX=$dir wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 || return 1
  if [ -d /usr/share/wine/fonts ]; then
    mkdir -p "$dir/drive_c/windows/Fonts"
    cp -f /usr/share/wine/fonts/* "$dir/drive_c/windows/Fonts/" || return 1
  fi
  # The graphics driver is read when the server starts: end this one so the
  # next program starts a server that reads the setting.
  WINEPREFIX=$dir wineserver -k 2>/dev/null
  WINEPREFIX=$dir wineserver -w 2>/dev/null
  return 0
}

if [ ! -f "$prefix/.vantrel-ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -f "$prefix/.vantrel-ready" ]; then
    tmp=$prefix.making.$$
    rm -rf "$tmp"
    if ! make_prefix "$tmp"; then
      echo "wine-run.sh: cannot make the Wine prefix $prefix" >&2
      rm -rf "$tmp"
      exit 125
    fi
    touch "$tmp/.vantrel-ready"
    rm -rf "$prefix"
    mv "$tmp" "$prefix"
  fi
  flock -u 9
  exec 9>&-
fi
export WINEPREFIX=$prefix

out=$(mktemp "${TMPDIR:-/tmp}/wine-run.out.XXXXXX")
err=$(mktemp "${TMPDIR:-/tmp}/wine-run.err.XXXXXX")
trap 'rm -f "$out" "$err"' EXIT

# Wine itself (its ntdll, not the program) now and then dies of SIGSEGV in
# a helper thread while a process exits, when many run at once. The
# program's own faults end it with an exception code instead, never with
# the signal, so a run that ends by the signal is run again. So is one
# whose connection to the Wine server broke (Wine ends the program with
# "wine client error:" on standard error; the next run starts a server).
for attempt in 1 2 3; do
  wine "$@" >"$out" 2>"$err" </dev/null
  status=$?
  if [ $status -eq 139 ]; then
    echo "wine-run.sh: Wine died of SIGSEGV running $1 (attempt $attempt)" >&2
  elif [ $status -ne 0 ] && grep -q '^wine client error:' "$err"; then
    echo "wine-run.sh: Wine lost its server running $1 (attempt $attempt): $(grep -m1 '^wine client error:' "$err")" >&2
  else
    break
  fi
done

tr -d '\r' <"$out"
tr -d '\r' <"$err" >&2
exit $status
