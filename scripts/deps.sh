# Sourced by the other scripts: makes sure the Debian packages the build and
# the tests need are installed. As root, installs what is missing; otherwise
# names the missing packages and stops.
orthova_packages="g++ cmake ninja-build make libncurses-dev libunistring-dev libgtest-dev nettle-dev pkgconf tmux neomutt mutt alpine nano scowl wngerman wfrench wspanish witalian wportuguese wbrazilian wdutch wswedish hunspell-tools hunspell hunspell-es hunspell-fr-classical hunspell-it hunspell-pt-br hunspell-sv emacs-nox dpkg-dev lintian man-db groff-base nlohmann-json3-dev libenchant-2-dev enchant-2 python3-enchant neovim"

orthova_missing_packages() {
  local missing="" p
  for p in $orthova_packages "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing="$missing $p"
    fi
  done
  echo "$missing"
}

orthova_ensure_packages() {
  local missing
  missing=$(orthova_missing_packages "$@")
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "orthova: these Debian packages are missing:$missing" >&2
    echo "orthova: install them as root (apt-get install$missing) and run this again." >&2
    exit 1
  fi
  echo "orthova: installing$missing" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >&2 || { echo "orthova: apt-get update failed" >&2; exit 1; }
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing >&2 ||
    { echo "orthova: apt-get install$missing failed" >&2; exit 1; }
}

orthova_generator() {
  if command -v ninja >/dev/null 2>&1; then echo "-G Ninja"; fi
}
