#!/usr/bin/env bash
# The main job: builds the module, the tool and the host (not the tests),
# writes the demo competition with its pilots' tracklogs, checks each task's
# tracklogs and scores the task (showing its results), writes the result
# pages, printing where they are, and ends by publishing the whole
# competition as a results site.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Only what the job runs: the tool (with its PDF plugin), the module and the
# desktop host; the tests and benchmarks are the test command's.
bash scripts/build.sh build --target ventalo_cli --target ventalo --target ventalo_host \
  --target ventalo_pdf
./build/ventalo --version
competition=build/demo/Demo.mdb
mkdir -p build/demo
./build/ventalo demo "$competition" --force --tracks build/demo/tracks
for task in $(sqlite3 "$competition" "select tasPk from tblTask order by tasPk"); do
    echo
    # The task's tracklogs (tasks with a speed section have them) give each
    # pilot's flight; then the task is scored.
    if [ -d "build/demo/tracks/task-$task" ]; then
        ./build/ventalo tracks "$competition" "$task" "build/demo/tracks/task-$task"
    fi
    ./build/ventalo score "$competition" "$task"
done

# The result pages: every task, the overall standings (which store the
# competition totals that the nation and team standings rank by), then the
# standings of the host nation and the team standings.
echo
pages=()
for task in $(sqlite3 "$competition" "select tasPk from tblTask order by tasPk"); do
    pages+=("$(./build/ventalo report "$competition" --task "$task" --out "build/demo/Task$task.htm")")
done
# The overall standings also as a PDF (rendered without a display).
mapfile -t standings < <(./build/ventalo report "$competition" --out build/demo/Standings.htm --pdf)
pages+=("${standings[0]}")
standings_pdf=${standings[1]}
nation=$(sqlite3 "$competition" "select natCode3 from tblNation n join tblOrigin o on o.natPk = n.natPk
                                 join tblPilot p on p.oriPk = o.oriPk group by natCode3
                                 order by count(*) desc, natCode3 limit 1")
pages+=("$(./build/ventalo report "$competition" --nation "$nation" --out "build/demo/Nation$nation.htm")")
pages+=("$(./build/ventalo report "$competition" --build-by Team --best 3 --out build/demo/Teams.htm)")

echo
echo "Scored competition: $competition"
echo "Result pages (each with its stylesheet estils.css beside it):"
for page in "${pages[@]}"; do
    echo "  file://$(realpath "$page")"
done
echo "The standings as a PDF (A4 landscape):"
echo "  file://$(realpath "$standings_pdf")"

# The whole competition as a results site: an index page linking every task
# page and every standings page, each with its PDF, all in one folder.
echo
index=$(./build/ventalo publish "$competition" build/demo/site --pdf --best 3)
echo "Results site: file://$(realpath "$index")"
