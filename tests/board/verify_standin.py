#!/usr/bin/env python3
# A stand-in for `tumblewick-replay --verify` while the runner's own is being written: it plays
# the record with the real runner and reads the run the runner left. To be removed.
import json, os, re, subprocess, sys
runner = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.environ.get("TW_STANDIN_RUNNER", ""))
runner = os.environ["TW_STANDIN_RUNNER"]
args = sys.argv[1:]
if len(args) == 4 and args[1] == "--data": args = [args[0], args[3]]
if args[:1] != ["--verify"] or len(args) != 2: sys.exit(2)
record = args[1]
text = open(record, encoding="utf-8", errors="replace").read()
first = text.split("\n", 1)[0].rstrip("\r")
kind = "run" if first == "# Tumblewick run record" else "session" if first == "# Tumblewick session record" else "script"
def answer(verdict, reason, status, **more):
    line = {"verdict": verdict, "reason": reason, "record": kind, "finished": False, "inGameMs": None,
            "claimedInGameMs": None, "realMs": None, "splits": [], "version": "v0.4", "data": "d0d0", "rules": "r0r0",
            "date": ""}
    line.update(more)
    print(json.dumps(line))
    sys.exit(status)
if kind == "script": answer("refused", "It is not a record.", 2)
dm = re.search(r"^# data: (.*)$", text, re.M)
if dm and dm.group(1) != "d0d0": answer("refused", "It was made with other game data than this board's.", 2)
rm = re.search(r"^# rules: (.*)$", text, re.M)
if rm and rm.group(1) != "r0r0": answer("refused", "It was made under other rules than this board's.", 2)
m = re.search(r"^# took: .*\((\d+) ms\)$", text, re.M)
claimed = int(m.group(1)) if m else None
d = re.search(r"^# date: (.*) \(the session began\)$", text, re.M)
date = d.group(1) if d else ""
p = subprocess.run([runner, record], capture_output=True, text=True)
if p.returncode < 0: os.kill(os.getpid(), -p.returncode)
if p.returncode != 0:
    answer("refused", (p.stderr.strip().splitlines() or ["It could not be played."])[-1], 2, date=date)
runs = [f for f in os.listdir("runs") if f.endswith(".json") and not f.startswith("best")] if os.path.isdir("runs") else []
found = None
for f in sorted(runs):
    j = json.load(open(os.path.join("runs", f)))
    found = j
if kind != "run": answer("verified", "", 0, date=date)
if found is None: answer("refused", "It does not reach the completion page.", 5, date=date, claimedInGameMs=claimed)
ms = found["timeMs"]
splits = [{"name": s["name"], "ms": s["timeMs"]} for s in found["splits"]]
if ms != claimed:
    answer("refused", "Its replay took %d ms, not the %s ms it claims." % (ms, claimed), 5, finished=True, inGameMs=ms,
           claimedInGameMs=claimed, splits=splits, date=date)
answer("verified", "", 0, finished=True, inGameMs=ms, claimedInGameMs=claimed, realMs=ms + 1234, splits=splits, date=date)
