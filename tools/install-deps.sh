#!/bin/sh
# Installs what building, running and testing Vistarium needs on Debian.
# Only packages that are missing are installed.
set -e
packages="cmake g++ make python3 googletest g++-mingw-w64-x86-64-posix wine wine64 wine32:i386 xvfb xauth
libjpeg-turbo-progs libimage-exiftool-perl exiv2 mariadb-server mariadb-client python3-html5lib
clang libclang-rt-14-dev hyperfine imagemagick xdotool"
missing=""
for package in $packages; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing="$missing $package"
done
[ -z "$missing" ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing:$missing"
# Debian's Wine runs its own 32-bit helpers as well.
dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
