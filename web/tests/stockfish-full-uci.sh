#!/bin/sh
# Stands in for "skarvolin --full-uci" until the engine has that mode: Stockfish
# reads its command-line arguments as commands, so --full-uci is dropped.
exec /usr/games/stockfish
