# Sourced by the build-and-run scripts: installs, with apt-get, those of the
# Debian packages named that are not installed yet.
installer_paquets() {
  local manquants=() p
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || manquants+=("$p")
  done
  if ((${#manquants[@]})); then
    echo "== installing ${manquants[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${manquants[@]}" >/dev/null
  fi
}
