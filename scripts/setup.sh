# Sourced by scripts/play and scripts/test: installs the Debian packages that are missing.
# Runs apt-get as root, or through sudo when not root.

laneguard_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Installs the missing packages of a list (default: scripts/packages.txt).
laneguard_install_packages() {
    local list=${1:-$laneguard_root/scripts/packages.txt}
    local missing=()
    local pkg
    while read -r pkg; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done < "$list"
    [[ ${#missing[@]} -eq 0 ]] && return 0

    echo "laneguard: installing ${missing[*]}" >&2
    local apt=(apt-get)
    if [[ $(id -u) -ne 0 ]]; then
        if command -v sudo >/dev/null 2>&1; then
            apt=(sudo apt-get)
        else
            echo "laneguard: these Debian packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
            return 1
        fi
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${apt[@]}" update -qq || return 1
    "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" || return 1
}

# Configures and builds into the given folder with extra CMake arguments.
laneguard_build() {
    local dir=$1
    shift
    cmake -S "$laneguard_root" -B "$dir" "$@" >/dev/null || return 1
    cmake --build "$dir" -j "$(nproc)" || return 1
}
