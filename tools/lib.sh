# Shared by tools/test and tools/run: packages, build, the Wine prefix, one Xvfb and the Wine
# session. Sourced, not run.

set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${EXCELDEMO_BUILD:-$ROOT/build}
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEPREFIX=$BUILD/x86_64/wineprefix
# Wine must not offer to download Mono or Gecko: nothing outside the package registries is
# reachable, and neither is needed.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

PACKAGES=(cmake make g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 xvfb
          xdotool x11-utils imagemagick googletest fonts-liberation python3-xlrd
          libreoffice-calc-nogui)

say() { printf '%s\n' "$*" >&2; }
die() { say "error: $*"; exit 1; }

ensure_packages() {
    local missing=() p
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        say "These Debian packages are missing: ${missing[*]}"
        say "Install them as root: apt-get update && apt-get install ${missing[*]}"
        exit 1
    fi
    say "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq || die "apt-get update failed"
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null \
        || die "apt-get install failed for: ${missing[*]}"
}

build_target() {   # $1: x86_64 or i686
    local arch=$1 dir=$BUILD/$1
    cmake -S "$ROOT" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-$arch.cmake" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$dir.configure.log" 2>&1 \
        || { cat "$dir.configure.log" >&2; die "configuring the $arch build failed"; }
    cmake --build "$dir" -j"$(nproc)" >"$dir.build.log" 2>&1 \
        || { grep -E 'error|Error' "$dir.build.log" | head -40 >&2; die "the $arch build failed (log: $dir.build.log)"; }
}

build_all() {
    mkdir -p "$BUILD"
    say "building x86_64 and i686 ..."
    build_target x86_64 &
    local p64=$!
    build_target i686 &
    local p32=$!
    local rc=0
    wait $p64 || rc=1
    wait $p32 || rc=1
    [ $rc -eq 0 ] || die "build failed"
}

# One Xvfb for the whole run: a server started by one client must outlive it, which xvfb-run
# per program would not allow.
XVFB_PID=
start_xvfb() {
    local n
    for n in $(seq 90 140); do
        [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
        Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$BUILD/xvfb.log" 2>&1 &
        XVFB_PID=$!
        local i
        for i in $(seq 50); do
            [ -e /tmp/.X11-unix/X$n ] && { export DISPLAY=":$n"; return 0; }
            kill -0 $XVFB_PID 2>/dev/null || break
            sleep 0.1
        done
        kill $XVFB_PID 2>/dev/null || true
        XVFB_PID=
    done
    die "could not start Xvfb"
}

stop_xvfb() {
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
}

# The prefix lives in the build folder, never in ~/.wine.
ensure_prefix() {
    if [ ! -f "$WINEPREFIX/.exceldemo-ready" ]; then
        say "creating the Wine prefix in $WINEPREFIX ..."
        rm -rf "$WINEPREFIX"
        timeout 300 "$WINE" wineboot -i </dev/null >"$BUILD/wineboot.log" 2>&1 \
            || die "wineboot failed (log: $BUILD/wineboot.log)"
        # Without a window manager every hide or destroy of a managed window costs about 2 s.
        "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
            </dev/null >/dev/null 2>&1 || die "could not set the X11 driver's Managed=N"
        "$WINESERVER" -w
        touch "$WINEPREFIX/.exceldemo-ready"
    fi
}

# Wine's helper processes inherit the first caller's pipes; starting the session from a process
# whose handles go nowhere keeps them from holding ctest's.
start_session() {
    "$WINESERVER" -p
    "$WINE" cmd /c exit </dev/null >/dev/null 2>&1 || die "the Wine session did not start"
}

stop_session() {
    "$WINESERVER" -k 2>/dev/null || true
    "$WINESERVER" -w 2>/dev/null || true
}

# Registers the stand-in spreadsheet server in the prefix, when it has been built.
register_server() {
    local exe=$BUILD/x86_64/sheetserver/sheetserver.exe
    [ -f "$exe" ] || return 0
    "$WINE" "$exe" /regserver </dev/null >"$BUILD/regserver.log" 2>&1 \
        || { cat "$BUILD/regserver.log" >&2; die "sheetserver /regserver failed"; }
}
