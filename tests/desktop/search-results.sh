#!/usr/bin/env bash
# A search on the desktop: the program searches a small tree on a private
# Xvfb server, turns to the Results page and shows the rows; the first row,
# dragged onto another program, arrives there as its file.
#   search-results.sh TANDREL XHELPER PEER PICTURE.png
# shellcheck disable=SC2086
set -u
test_name="desktop search test"
tandrel=$1
xhelper=$2
peer=$3
picture=$4
source "$(dirname "$0")/xvfb-session.sh"

# Window-relative places at display scale 1 in the main window of a first
# run: the Go! button, the rows of the results list and its first row.
go_button="411 149"
result_rows="10 75 420 60"
first_row="60 80"
# Rows of text have many colours; an empty list a handful.
fewest_row_colours=20

start_xvfb
tree=$work/tree
mkdir -p "$tree/Docs" "$work/home" "$work/config/tandrel"
for name in Alpha.txt beta.TXT Docs/Gamma.txt; do
    echo "$name" >"$tree/$name"
done
echo "C: $tree" >"$work/config/tandrel/drives"
launch_tandrel "$tandrel"

# Go! searches the start path of a first run, C:\, which is the tree.
read -r x y <<<"$go_button"
timeout 10 xdotool mousemove --sync "$x" "$y" click 1 || fail "clicking Go! failed"
rows=0
for ((i = 0; i < 100; ++i)); do
    sleep 0.1
    "$xhelper" shot-window "$window" "$picture" || continue
    rows=$("$xhelper" colours "$picture" $result_rows) || continue
    ((rows >= fewest_row_colours)) && break
done
((rows >= fewest_row_colours)) || fail "the results list shows no rows ($rows colours)"
echo "$test_name: the Results page is in $picture"

# The first row dragged onto the peer, which takes it as a copy.
start_peer 600 100 target copy "$work/peer.txt"
read -r x y <<<"$first_row"
drag "$x" "$y" 750 200
wait_for 100 test -s "$work/peer.txt" || fail "the peer got no drop"
grep -Eq "^uri: file://$tree/(Alpha\.txt|beta\.TXT|Docs/Gamma\.txt)$" "$work/peer.txt" ||
    fail "the peer got: $(cat "$work/peer.txt")"
echo "$test_name: passed"
