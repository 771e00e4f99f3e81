# Rows over big real inputs, sourced by bench/run (its helpers, $work, $rounds
# and the built programs): edits of local 10 MB photos against shell tools
# doing the same, a story's join against ffmpeg's concat alone, the first
# batch into a long history with its journal cold beside warm, and the
# gallery's first paint over real result files.

# drop_cache FILE: the file's pages out of the page cache, as after a reboot.
drop_cache() {
  python3 -c 'import os, sys
fd = os.open(sys.argv[1], os.O_RDONLY); os.fsync(fd)
os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED); os.close(fd)' "$1"
}
# cpu_timed CMD...: "wall_s cpu_s peak_kib" of the whole process and all it waited for.
cpu_timed() {
  sync
  /usr/bin/time -f '%e %U %S %M' -o "$work/cpu.out" "$@" >/dev/null 2>/dev/null || true
  awk '{printf "%.3f %.3f %s\n", $1, $2 + $3, $4}' "$work/cpu.out"
}

# ---- edits of local 10 MB photos: real JPEGs of noise (they do not compress), 3900×2925, ~9.4 MiB
edit_n=32; [ $quick = 1 ] && edit_n=8
mkdir -p "$work/edit-src" "$work/edit$edit_n"
makers=()  # waited for by their ids: the stand-ins run in the background too
for i in 1 2 3 4 5 6 7 8; do
  ffmpeg -v error -y -f lavfi -i testsrc2=s=3900x2925 -vf "noise=alls=60:allf=t:all_seed=$i" \
    -frames:v 1 -q:v 2 "$work/edit-src/$i.jpg" & makers+=($!)
done
wait "${makers[@]}"
photo_mib=$(stat -c %s "$work/edit-src/1.jpg" | awk '{printf "%.1f", $1 / 1048576}')
for i in $(seq -w 1 $edit_n); do ln "$work/edit-src/$(( (10#$i - 1) % 8 + 1 )).jpg" "$work/edit$edit_n/$i.jpg"; done
ffmpeg -v error -y -f lavfi -i testsrc2=size=64x64 -frames:v 1 "$work/edit-result.jpg"
instant_server "$work/edit-result.jpg" > "$work/port-edit" & pids+=($!)
sleep 0.3
edit_base="http://127.0.0.1:$(cat "$work/port-edit")/api/v3"
# The floor: each photo Base64-encoded into its JSON body by coreutils'
# base64 and POSTed by curl to the same stand-in, C at a time.
cat > "$work/floor-edit.sh" <<'SH'
#!/usr/bin/env bash
url=$1; dir=$2; c=$3
ls "$dir"/*.jpg | xargs -P "$c" -I{} sh -c '{ printf "{\"model\":\"seededit-3-0-i2i-250628\",\"prompt\":\"白底\",\"response_format\":\"url\",\"size\":\"adaptive\",\"image\":\"data:image/jpeg;base64,"; base64 -w0 "$1"; printf "\",\"seed\":1,\"watermark\":false}"; } | curl -s -o /dev/null -H "Content-Type: application/json" -H "Authorization: Bearer bench-key-000000000000" --data-binary @- "$0"' "$url" {}
SH
chmod +x "$work/floor-edit.sh"
declare -A ew ec er fw fc
edit_cs=(1 4 32)
for round in $(seq 1 $rounds); do  # Lumitrel and the floor interleaved, every 并发数 each round
  for c in "${edit_cs[@]}"; do
    rm -rf "$work/edit-out"
    read -r t u k < <(HOME="$work/lbhome" ARK_API_KEY=bench-key-000000000000 cpu_timed "$LB" --site "$edit_base" \
      --mode 图片编辑 --urls "$work/edit$edit_n" --prompt 白底 --out "$work/edit-out" --concurrency "$c")
    [ "$(ls "$work/edit-out" | grep -c '^edit_')" = "$edit_n" ] || { echo "edit run at $c made no $edit_n results" >&2; exit 1; }
    ew[$c]+="$t "; ec[$c]+="$u "; er[$c]+="$((k / 1024)) "
    read -r t u k < <(cpu_timed "$work/floor-edit.sh" "$edit_base/images/generations" "$work/edit$edit_n" "$c")
    fw[$c]+="$t "; fc[$c]+="$u "
  done
done
emethod="lumitrel-batch --mode 图片编辑, default settings, against the instant stand-in (64×64 results); the floor: coreutils base64 into each JSON body, POSTed by curl (xargs -P 并发数), to the same stand-in; /usr/bin/time of the whole process tree, interleaved"
for c in "${edit_cs[@]}"; do
  r=$(ratio "$(med "${ec[$c]}")" "$(med "${fc[$c]}")")
  g="—"; v="—"; [ "$c" = 32 ] && { g="≤ 1.5× the floor"; v=$(judge "$r" le 1.5); }
  row "Edits of $edit_n local $photo_mib MiB JPEGs, 并发数 $c: CPU s (user+system)" "$(summary "${ec[$c]}") (${r}× the floor)" \
      "base64 + curl: $(summary "${fc[$c]}")" "$g" "$emethod" "$v"
  row "… wall s, 并发数 $c" "$(summary "${ew[$c]}")" "base64 + curl: $(summary "${fw[$c]}")" "—" "$emethod" "—"
  g="—"; v="—"; [ "$c" = 32 ] && { g="≤ 600"; v=$(judge "$(med "${er[$c]}")" le 600); }
  row "… peak RSS MiB of lumitrel-batch, 并发数 $c" "$(summary "${er[$c]}")" "—" "$g" "$emethod; /usr/bin/time %M" "$v"
done
rm -rf "$work/edit-src" "$work/edit$edit_n" "$work/edit-out"

# ---- a story's join: 10 shots of 5 s (1280×720, 24 fps, H.264 and AAC, as the service sends)
mkdir -p "$work/shots"
makers=()
for i in $(seq 1 10); do
  ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=24 -f lavfi -i "sine=frequency=$((300 + i * 20))" -t 5 \
    -pix_fmt yuv420p -c:v libx264 -preset veryfast -c:a aac "$work/shots/s$i.mp4" & makers+=($!)
done
wait "${makers[@]}"
shots=(); for i in $(seq 1 10); do shots+=("$work/shots/s$i.mp4"); done
for s in "${shots[@]}"; do echo "file '$s'"; done > "$work/shots.txt"
declare -A js
for round in $(seq 1 $rounds); do  # the run's join (clips read as they came), a cold one, and ffmpeg alone
  rm -rf "$work/joined"; mkdir -p "$work/joined"
  js[ahead]+="$($B/bench_join --ahead "$work/joined" "${shots[@]}" 2>/dev/null | field join_s) "
  rm -rf "$work/joined"; mkdir -p "$work/joined"
  js[cold]+="$($B/bench_join "$work/joined" "${shots[@]}" 2>/dev/null | field join_s) "
  t0=$(date +%s.%N)
  ffmpeg -v error -y -f concat -safe 0 -i "$work/shots.txt" -c copy "$work/concat.mp4"
  t1=$(date +%s.%N)
  js[floor]+="$(echo "$t1 - $t0" | bc -l | xargs printf '%.3f') "
done
jmethod="bench_join: join_story inside the process, wall time of the join alone; the floor: ffmpeg -f concat -safe 0 -i list -c copy of the same clips, timed from outside"
r=$(ratio "$(med "${js[ahead]}")" "$(med "${js[floor]}")")
row "A 10-shot story (5 s shots) joined, its clips read as they arrived (s)" "$(summary "${js[ahead]}") (${r}×)" \
    "ffmpeg -f concat -c copy: $(summary "${js[floor]}")" "≤ 1.5× the concat" "$jmethod; each clip read when its attempt ended, as a run does, untimed" "$(judge "$r" le 1.5)"
r=$(ratio "$(med "${js[cold]}")" "$(med "${js[floor]}")")
row "… the same join with no clip read before it (s)" "$(summary "${js[cold]}") (${r}×)" \
    "ffmpeg -f concat -c copy: $(summary "${js[floor]}")" "≤ 1.5× the concat" "$jmethod; each clip's length, picture and sound read from its own boxes in the join (ffprobe only for a clip they cannot tell), then the concat (clips picked in an earlier run)" "$(judge "$r" le 1.5)"
rm -rf "$work/shots" "$work/joined" "$work/concat.mp4"

# ---- the first batch into a long history, its journal cold (out of the page cache) beside warm
mh=1000000; [ $quick = 1 ] && mh=100000
bench/make_history "$work/msrc" "$mh" > /dev/null
ffmpeg -v error -y -f lavfi -i testsrc2=size=64x64 -frames:v 1 "$work/hist-result.jpg"
instant_server "$work/hist-result.jpg" > "$work/port-hist" & pids+=($!)
sleep 0.3
hist_base="http://127.0.0.1:$(cat "$work/port-hist")/api/v3"
printf '第%d张\n' $(seq 1 16) > "$work/mp16.txt"
mbatch() {  # FOLDER: seconds of one 16-image batch, whole process
  HOME="$work/lbhome" ARK_API_KEY=bench-key-000000000000 timed "$LB" --site "$hist_base" --mode 图片生成 \
    --prompts "$work/mp16.txt" --out "$1" | cut -d' ' -f1
}
declare -A mhs
for round in $(seq 1 $rounds); do  # cold and warm interleaved; each history copied in afresh, no index
  for kind in cold warm; do
    rm -rf "$work/mh"; mkdir -p "$work/mh"
    cp "$work/msrc/lumitrel-journal.jsonl" "$work/mh/"
    if [ $kind = cold ]; then drop_cache "$work/mh/lumitrel-journal.jsonl"; else cat "$work/mh/lumitrel-journal.jsonl" > /dev/null; fi
    mhs[$kind]+="$(mbatch "$work/mh") "
  done
done
row "First 16-image batch into a folder of $mh attempts of history without an index, journal cold (s)" "$(summary "${mhs[cold]}")" \
    "journal warm: $(summary "${mhs[warm]}")" "≤ 1.5 s" \
    "lumitrel-batch whole process against the instant stand-in; bench/make_history journal copied in, then dropped from the page cache (fsync, posix_fadvise DONTNEED) or read once (warm); interleaved" \
    "$(judge "$(med "${mhs[cold]}")" le 1.5)"

# ---- the gallery's first paint over that history with its newest results real files (2K JPEG and PNG)
ffmpeg -v error -y -f lavfi -i testsrc2=size=2048x2048 -vf noise=alls=20:allf=t -frames:v 1 -q:v 3 "$work/r2k.jpg"
ffmpeg -v error -y -f lavfi -i gradients=size=2048x2048:seed=3 -frames:v 1 "$work/r2k.png"
ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=24 -t 2 -pix_fmt yuv420p -c:v libx264 -preset ultrafast "$work/r.mp4"
# real_files FOLDER: the newest 2,000 results' files of its journal made real
# (far more than one screen of tiles); bench/make_history names a quarter PNG.
real_files() {
  tail -c 4000000 "$1/lumitrel-journal.jsonl" | python3 -c '
import json, sys
names = []
for line in sys.stdin:
    try: e = json.loads(line)
    except ValueError: continue
    if e.get("type") == "attempt": names += e.get("files") or []
for n in names[-2000:]: print(n)' > "$work/newest.txt"
  while read -r name; do
    case $name in
      *.mp4) ln -f "$work/r.mp4" "$1/$name" ;;
      *.png) ln -f "$work/r2k.png" "$1/$name" ;;
      *) ln -f "$work/r2k.jpg" "$1/$name" ;;
    esac
  done < "$work/newest.txt"
}
real_files "$work/mh"
# The baseline: a short history (2,000 attempts, its results the same real files), its index left by one batch too.
bench/make_history "$work/gshort" 2000 > /dev/null
mbatch "$work/gshort" > /dev/null
real_files "$work/gshort"
declare -A mg
for round in $(seq 1 $rounds); do  # the long history and the short one interleaved
  out=$($B/bench_gallery "$work/mh" --first-paint 2>/dev/null) || { echo "gallery: the first screen's thumbnails were not all drawn: $out" >&2; exit 1; }
  mg[paint]+="$(echo "$out" | field first_paint_s) "; mg[thumbs]+="$(echo "$out" | field thumbs_s) "
  mg[visible]="$(echo "$out" | field thumbs)"
  out=$($B/bench_gallery "$work/gshort" --first-paint 2>/dev/null) || { echo "gallery (short history): $out" >&2; exit 1; }
  mg[spaint]+="$(echo "$out" | field first_paint_s) "; mg[sthumbs]+="$(echo "$out" | field thumbs_s) "
done
gmethod="bench_gallery --first-paint, offscreen, over the folder and the index its last batch left; the newest 2000 results' files hard links to one 2K JPEG (noise), one 2K PNG (a quarter) and one 2 s 720p MP4; interleaved with the short history"
row "Gallery: click on 结果 until every tile of the first screen (${mg[visible]} tiles) is drawn with its thumbnail decoded from its real 2048×2048 file, $mh-attempt history (s)" \
    "$(summary "${mg[thumbs]}")" "2000-attempt history, the same files: $(summary "${mg[sthumbs]}")" "≤ 1 at any history" \
    "$gmethod; done at the first paint after the thumbnail loader has handed back a decoded thumbnail for each of them (a tile whose file could not be shown fails the run)" \
    "$(judge "$(med "${mg[thumbs]}")" le 1)"
row "… the tiles' first paint, before their thumbnails (s)" "$(summary "${mg[paint]}")" \
    "2000-attempt history: $(summary "${mg[spaint]}")" "—" "$gmethod" "—"
rm -rf "$work/mh" "$work/msrc" "$work/gshort"
