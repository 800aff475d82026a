#!/usr/bin/env bash
# Installs every Debian package Orvanta needs to build, test and benchmark. Safe to run again.
set -euo pipefail
SUDO=""
SUDO_ENV=""  # sudo -E keeps DEBIAN_FRONTEND; as root there is no sudo at all
[ "$(id -u)" -eq 0 ] || { SUDO="sudo"; SUDO_ENV="sudo -E"; }

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  libvterm-dev libutf8proc-dev libssh-dev qt6-serialport-dev
  xvfb xauth
  inetutils-telnetd inetutils-telnet socat lrzsz ckermit vttest
  rsh-redone-server rsh-redone-client expect openssh-server openssh-client
  cups printer-driver-cups-pdf poppler-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi
echo "install-deps: installing ${missing[*]}"

# The telnet and rlogin servers pull in an inetd, and openssh-server its sshd, whose postinst
# would start them listening on all interfaces; keep services from starting while installing,
# and disable those entries afterwards (the tests start their own servers on loopback).
policy_added=0
remove_policy() { [ "$policy_added" -eq 1 ] && $SUDO rm -f /usr/sbin/policy-rc.d; policy_added=0; }
trap remove_policy EXIT  # also when apt-get fails or the script is interrupted
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
  $SUDO chmod +x /usr/sbin/policy-rc.d
  policy_added=1
fi
export DEBIAN_FRONTEND=noninteractive
for i in 1 2 3 4 5 6; do
  if $SUDO apt-get update -q && $SUDO_ENV apt-get install -y -q --no-install-recommends "${missing[@]}"; then
    ok=1; break
  fi
  ok=0; echo "install-deps: apt busy or failed, retrying in 10 s"; sleep 10
done
if command -v update-inetd >/dev/null 2>&1; then
  $SUDO update-inetd --disable login,shell,telnet 2>/dev/null || true
fi
remove_policy || true
[ "${ok:-0}" -eq 1 ] || { echo "install-deps: apt-get install failed" >&2; exit 1; }
