# Sourced by the bench-* scripts: builds the benchmark, starts a private Xvfb and runs
# laneguard_sdl_bench in it from the generated data folder with SDL's software renderer, which
# presents through X shared memory (SDL_FRAMEBUFFER_ACCELERATION=0: not through an OpenGL texture,
# which Xvfb would run on Mesa's software rasteriser).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

laneguard_bench() {
    local dir="$laneguard_root/build"
    cmake -S "$laneguard_root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$dir" -j 2 --target laneguard_sdl_bench laneguard >/dev/null
    [[ -d "$dir/data" ]] || { echo "bench: no asset pack in $dir/data" >&2; return 1; }
    local fifo
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
    local xpid=$!
    local display
    read -r -t 10 display <"$fifo" || { echo "bench: Xvfb did not start" >&2; kill "$xpid" 2>/dev/null; rm -f "$fifo"; return 1; }
    rm -f "$fifo"
    local rc=0
    (cd "$dir/data" && DISPLAY=":$display" SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=${SDL_RENDER_DRIVER:-software} \
        SDL_FRAMEBUFFER_ACCELERATION=${SDL_FRAMEBUFFER_ACCELERATION:-0} \
        SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$dir/tests/sdl/laneguard_sdl_bench" "$@") || rc=$?
    kill "$xpid" 2>/dev/null
    wait "$xpid" 2>/dev/null || true
    return $rc
}
