# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2034
# Sourced by the scripts that install Debian packages (deps.sh, package.sh):
# "${apt[@]}" is apt-get as root, asking nothing, and waiting for the lock
# when others are installing at the same time rather than failing;
# "${as_root[@]}" runs any other command as root.
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq)
