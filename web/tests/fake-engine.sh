#!/bin/sh
# A stand-in engine for the server tests: lawful but unusual UCI output (extra
# tokens, info strings, lines without a line of moves), or the fault that
# FAKE_ENGINE names: "exit" ends at once, "deaf" never answers go nor stop.
[ "${FAKE_ENGINE:-}" = exit ] && exit 3
while read -r ligne; do
    case "$ligne" in
    uci)
        echo "id name Fake engine"
        echo "id author nobody"
        echo "option name Hash type spin default 16 min 1 max 1024"
        echo "uciok"
        ;;
    isready) echo "readyok" ;;
    setoption*) echo "info string $ligne" ;;
    go*)
        [ "${FAKE_ENGINE:-}" = deaf ] && continue
        echo "info string searching now"
        echo "info depth 1 currmove e2e4 currmovenumber 1"
        echo "info nodes 5 time 1"
        echo "info depth 2 seldepth 3 multipv 1 score cp 17 lowerbound nodes 40 nps 40000 tbhits 0 hashfull 1 time 1 pv e2e4 e7e5 wdl 1 2 3"
        echo "info depth x score mate -2 upperbound pv d2d4 zz9 d7d5"
        echo "bestmove e2e4 ponder e7e5"
        ;;
    quit) exit 0 ;;
    esac
done
