#!/bin/sh
# The Windows program's screens in a real Wine console (tmux at 80 x 25 and 80 x 23) must equal the
# Linux program's cell for cell: the usage screen, the title box with the notice and the prompt,
# and the completion. The erase and the cursor go through the console API, so a console that
# takes the virtual terminal mode without acting on it cannot break the box.
# usage: check_windows_screens.sh UPGRADE.EXE LINUX-UPGRADE EXAMPLES-DIR
set -eu
exe=$(realpath "$1") linux=$(realpath "$2") examples=$(realpath "$3")
wine=${WINE:-$(command -v wine64 || command -v wine)}
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 1; }

work=$(mktemp -d)
session="issue-16-screens-$$"
cleanup() {
  for side in linux windows; do tmux kill-session -t "$session-$side" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Both programs start the same way: the environment, the directory and a shell that keeps the
# pane after the program ends.
start() { # side rows command...
  side=$1 rows=$2
  shift 2
  tmux kill-session -t "$session-$side" 2>/dev/null || true
  tmux new-session -d -s "$session-$side" -x 80 -y "$rows" \
    "cd '$work/$side' && WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' LANG=C.UTF-8 $*; sleep 600"
}

# Waits until the pane shows the text, then until it stops changing.
settle() { # side text
  i=0
  while ! tmux capture-pane -p -t "$session-$1" | grep -qF "$2"; do
    i=$((i + 1))
    [ "$i" -lt 600 ] || { echo "$1: '$2' never appeared:"; tmux capture-pane -p -t "$session-$1"; return 1; }
    sleep 0.1
  done
  previous=""
  while :; do
    sleep 0.5
    now=$(tmux capture-pane -p -t "$session-$1"; tmux display -p -t "$session-$1" '#{cursor_y},#{cursor_x}')
    [ "$now" = "$previous" ] && break
    previous=$now
  done
}

failed=0
compare() { # what rows
  tmux capture-pane -p -t "$session-linux" >"$work/linux.txt"
  tmux display -p -t "$session-linux" 'cursor #{cursor_y},#{cursor_x}' >>"$work/linux.txt"
  tmux capture-pane -p -t "$session-windows" >"$work/windows.txt"
  tmux display -p -t "$session-windows" 'cursor #{cursor_y},#{cursor_x}' >>"$work/windows.txt"
  if diff -u "$work/linux.txt" "$work/windows.txt" >"$work/diff.txt"; then
    echo "80 x $2, $1: the same"
  else
    echo "80 x $2, $1: the screens differ (- Linux, + Windows):"
    cat "$work/diff.txt"
    failed=1
  fi
}

# One category of one card: the completion comes after a second.
fixture() { # dir
  rm -rf "$1"
  mkdir -p "$1"
  cp "$examples/door.cfg" "$1/door.cfg.full"
  head -n 10 "$1/door.cfg.full" >"$1/door.cfg"
  rm "$1/door.cfg.full"
  { printf '\001\000'; head -c 592 /dev/zero | tr '\0' ' '; } >"$1/cat1.dat"
  { printf '\001\000'; head -c 592 /dev/zero | tr '\0' 'x'; } >>"$1/cat1.dat"
}

for rows in 25 23; do
  for side in linux windows; do mkdir -p "$work/$side"; done
  start linux "$rows" "'$linux'"
  start windows "$rows" "'$wine' '$exe'"
  settle linux "You must specify"
  settle windows "You must specify"
  compare "usage" "$rows"

  for side in linux windows; do fixture "$work/$side"; done
  start linux "$rows" "'$linux' door.cfg"
  start windows "$rows" "'$wine' '$exe' door.cfg"
  settle linux "Press P to proceed"
  settle windows "Press P to proceed"
  compare "title box, notice and prompt" "$rows"

  for side in linux windows; do tmux send-keys -t "$session-$side" P; done
  settle linux "Conversion Completed"
  settle windows "Conversion Completed"
  compare "completion" "$rows"
done
exit "$failed"
