/*
 * Plays movies in a headless Chromium and brings back what the page saw of them. The movies are
 * copied beside a generated page, whose script seeks, draws and plays them one after another and
 * writes a text line for each into a pre element. Chromium dumps the finished document to its
 * standard output, from which the lines are cut out and parsed into one result per movie. The
 * script and the parser share an unwritten contract: the order of the fields in a line, the
 * movie's number in front and the closing "end" have to change on both sides together.
 */
#include "support/Chromium.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/Fixtures.h"
#include "support/RunProgram.h"

namespace {

// Each movie: loaded, seeked to each time and its frame drawn, then played from the start until
// it stops at its end. One line each: "N ok DURATION W H ENDED AT START:R,G,B ..." or "N error
// WHY"; "end" when every movie is done.
const char* const Script = R"(
const out = document.getElementById('out');
const wait = ms => new Promise(ok => setTimeout(ok, ms));
// About 2 ms of real time: the virtual time of the page stands still meanwhile.
let spun = 0;
function spin() {
  for (let k = 0; k < 2e6; ++k) {
    spun = (spun + k) % 1000003;
  }
}
function when(v, name) {
  return new Promise((ok, bad) => {
    v.addEventListener(name, ok, {once: true});
    v.addEventListener('error', () => bad('media error ' + (v.error ? v.error.code : '?')), {once: true});
  });
}
// Every video starts loading now: each holds the page's load event back until it has its first
// frame, and the virtual time only runs once they are loaded or failed.
const videos = movies.map(m => {
  const v = document.createElement('video');
  v.muted = true;
  v.preload = 'auto';
  v.loaded = when(v, 'loadeddata');
  v.loaded.catch(() => {});
  v.src = m.file;
  document.body.appendChild(v);
  return v;
});
// A timer always pending while there is work: the virtual time then moves on in small steps
// instead of leaping to the end of its budget while a seek or a decode is under way.
const beat = setInterval(() => {}, 4);
async function one(m, v) {
  await v.loaded;
  const c = document.createElement('canvas');
  c.width = v.videoWidth;
  c.height = v.videoHeight;
  const g = c.getContext('2d', {willReadFrequently: true});
  const colours = [];
  for (const [t, start] of m.samples) {
    const seeked = when(v, 'seeked');
    v.currentTime = t;
    await seeked;
    // The element may still hold the frame from before the seek while the decoder, in real
    // time, gets to the new one: its frame is taken until it is the one that starts where the
    // test expects (or half a second of real time runs out), and that frame is drawn, with its
    // own time.
    let frame = new VideoFrame(v);
    for (let i = 0; i < 250 && Math.abs(frame.timestamp / 1e6 - start) > 0.0005; ++i) {
      frame.close();
      spin();
      await wait(4);
      frame = new VideoFrame(v);
    }
    g.drawImage(frame, 0, 0);
    const p = g.getImageData(c.width >> 1, c.height >> 1, 1, 1).data;
    colours.push(frame.timestamp / 1e6 + ':' + p[0] + ',' + p[1] + ',' + p[2]);
    frame.close();
  }
  const back = when(v, 'seeked');
  v.currentTime = 0;
  await back;
  await v.play();
  // Until it stops at its end ('ended' may follow a little later, in the media's own time).
  const atEnd = () => v.ended || v.currentTime >= v.duration;
  for (let i = 0; i < 5000 && !atEnd(); ++i) {
    await wait(4);
  }
  // Bytes of sound the element decoded while it played (-1: it does not say).
  const sound = v.webkitAudioDecodedByteCount === undefined ? -1 : v.webkitAudioDecodedByteCount;
  return ['ok', v.duration, v.videoWidth, v.videoHeight, atEnd() ? 1 : 0, v.currentTime, sound]
      .concat(colours).join(' ');
}
(async () => {
  for (let i = 0; i < movies.length; ++i) {
    let line;
    try {
      line = await one(movies[i], videos[i]);
    } catch (e) {
      line = 'error ' + e;
    }
    out.textContent += i + ' ' + line + '\n';
  }
  out.textContent += 'end\n';
  clearInterval(beat);
})();
)";

// Writes the movie list as a JavaScript literal ahead of the script that reads it, such as {file:
// 'm0.mp4', samples: [[0.5,0.48],]}; files[i] must belong to movies[i]. 17 digits carry a double
// through text unchanged, so the script compares frame times with the very values the test gave.
// The pre element comes before the script, which looks it up as soon as it runs.
std::string Page(const std::vector<TBrowserMovie>& movies, const std::vector<std::string>& files) {
    std::ostringstream page;
    page.precision(17);
    page << "<html><body><pre id=out></pre><script>\nconst movies = [\n";
    for (size_t i = 0; i < movies.size(); ++i) {
        page << "  {file: '" << files[i] << "', samples: [";
        for (const TBrowserSample& sample : movies[i].samples) {
            page << "[" << sample.Time << "," << sample.FrameStart << "],";
        }
        page << "]},\n";
    }
    page << "];\n" << Script << "</script></body></html>\n";
    return page.str();
}

// The page's report, out of the document Chromium dumps.
std::string Report(const std::string& dom) {
    // The page is written with id=out, but the dumped document is serialised anew, with quotes
    // round the attribute. If either tag is not found the result is empty, which the caller treats
    // as a report without its end.
    const std::string open = "<pre id=\"out\">";
    const size_t from = dom.find(open);
    const size_t to = from == std::string::npos ? from : dom.find("</pre>", from);
    return to == std::string::npos ? "" : dom.substr(from + open.size(), to - from - open.size());
}

// Reads what follows the movie's number in a line, in the order one() joins it. An "error" line
// counts as parsed, its text going to seen.error; false is left for a line that fits neither form.
bool Parse(const std::string& line, TBrowserSeen& seen) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "error") {
        std::getline(in >> std::ws, seen.error);
        return true;
    }
    int ended = 0;
    if (kind != "ok" || !(in >> seen.duration >> seen.width >> seen.height >> ended >>
                          seen.endedAt >> seen.soundBytes)) {
        return false;
    }
    seen.ended = ended != 0;
    std::string read;
    while (in >> read) {
        std::array<int, 3> c{};
        double start = 0;
        char colon = 0, comma1 = 0, comma2 = 0;
        // A token such as "0.48:254,0,0" gives the start 0.48 and the colour {254, 0, 0}.
        std::istringstream sample(read);
        if (!(sample >> start >> colon >> c[0] >> comma1 >> c[1] >> comma2 >> c[2])) {
            return false;
        }
        // Both lists grow together, so frameStarts[i] and colours[i] describe the same requested
        // sample.
        seen.frameStarts.push_back(start);
        seen.colours.push_back(c);
    }
    return true;
}

} // namespace

// Two levels of failure: run.error is set when the run as a whole went wrong, and may come with
// the results read up to then; a movie the browser could not play has its own error in run.movies,
// and the movies after it are still tried.
TBrowserRun PlayInChromium(const std::vector<TBrowserMovie>& movies) {
    TBrowserRun run;
    if (access(ChromiumProgram, X_OK) != 0) {
        run.error = std::string(ChromiumProgram) +
                    " is missing: scripts/install-deps.sh installs Debian's chromium";
        return run;
    }
    // The movies beside the page: a file page reads the pixels only of videos of its folder.
    TTempDir dir;
    std::vector<std::string> files;
    for (size_t i = 0; i < movies.size(); ++i) {
        const std::filesystem::path from(movies[i].path);
        // Numbered names keep two movies with the same file name apart: movies[2] at x/clip.avi
        // becomes m2.avi. The extension stays as it was.
        files.push_back("m" + std::to_string(i) + from.extension().string());
        std::error_code e;
        std::filesystem::copy_file(from, dir.File(files.back()), e);
        if (e) {
            run.error = "cannot copy " + movies[i].path + ": " + e.message();
            return run;
        }
    }
    // The stream is a temporary, so the page is flushed and closed at the end of this statement,
    // before Chromium starts.
    std::ofstream(dir.File("page.html")) << Page(movies, files);
    // Virtual time runs hundreds of times faster than real time while a decode is under way (a
    // loaded machine spent 600 s of it in 2 s), so its budget is large: the page ends itself when
    // done, and the timeout bounds the real time.
    std::vector<std::string> args = {"120",
                                     ChromiumProgram,
                                     "--headless",
                                     "--disable-gpu",
                                     "--use-gl=swiftshader",
                                     "--disable-quic",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--allow-file-access-from-files",
                                     "--user-data-dir=" + dir.File("profile"),
                                     "--virtual-time-budget=30000000",
                                     "--dump-dom",
                                     "file://" + dir.File("page.html")};
    // Index 2 is the first place after the program's path; any earlier and timeout would take the
    // option for its own or for the command to run.
    if (geteuid() == 0) {
        args.insert(args.begin() + 2, "--no-sandbox"); // its sandbox refuses to run as root
    }
    // timeout takes the 120 as seconds. A browser stopped by it has not dumped its document, so
    // the report is empty, the loop below reads no lines and the missing "end" makes the run an
    // error.
    const TRun chromium = RunProgram("/usr/bin/timeout", args);
    const std::string report = Report(chromium.out);
    std::istringstream lines(report);
    std::string line;
    bool complete = false;
    while (std::getline(lines, line)) {
        if (line == "end") {
            complete = true;
            break;
        }
        std::istringstream numbered(line);
        size_t index = 0;
        std::string rest;
        // The number must equal the count of results so far: the third line has to start with 2.
        // That keeps run.movies[i] in step with movies[i] and catches a lost or repeated line. A
        // number with nothing after it goes to Parse as an empty string and fails there.
        TBrowserSeen seen;
        if (!(numbered >> index) || index != run.movies.size() ||
            !Parse(std::getline(numbered >> std::ws, rest) ? rest : "", seen)) {
            run.error = "the page said: " + line;
            return run;
        }
        run.movies.push_back(seen);
    }
    // With no movies, "end" alone makes a complete report. Otherwise both conditions must hold,
    // and the message quotes at most 2000 bytes of what Chromium wrote to its error output.
    if (!complete || run.movies.size() != movies.size()) {
        run.error = "Chromium (status " + std::to_string(chromium.status) + ") reported " +
                    std::to_string(run.movies.size()) + " of " + std::to_string(movies.size()) +
                    " movies; it said: " + chromium.err.substr(0, 2000);
    }
    return run;
}
