#!/bin/sh
# Installs what building, running and testing Vistarium needs on Debian:
# every program a test compares with or drives (under CI=true a missing one
# fails its test) and the format check's clang-format 14.
# Only packages that are missing are installed.
set -e
packages="cmake g++ make python3 googletest g++-mingw-w64-x86-64-posix wine wine64 wine32:i386 xvfb xauth
libjpeg-turbo-progs libimage-exiftool-perl exiv2 mariadb-server mariadb-client python3-html5lib
clang clang-format-14 hyperfine imagemagick tzdata chromium fonts-liberation xdg-user-dirs xdotool libvips-tools"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
updated=""

# Installs those of the packages given that are missing.
install_missing() {
    missing=""
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing="$missing $package"
    done
    [ -z "$missing" ] && return 0
    echo "Installing:$missing"
    # Debian's Wine runs its own 32-bit helpers as well.
    dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
    if [ -z "$updated" ]; then
        $sudo apt-get update -qq
        updated=1
    fi
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
}

# shellcheck disable=SC2086
install_missing $packages
# clang's sanitizer and fuzzer runtime is packaged by clang's major version.
clang_major=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1)
install_missing "libclang-rt-$clang_major-dev"
