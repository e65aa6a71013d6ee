// qrf survey: what a recording or a recorder's disk holds, channel by channel, with the hashes
// of its bytes, in one read-only pass.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "command.h"
#include "evidence/survey.h"
#include "evidence/survey_report.h"
#include "source_options.h"
#include "version.h"


namespace qrf {
namespace {

// A word of the command line as a shell would take it back.
std::string ShellWord(const std::string& s) {
  // A word made only of these characters is returned bare. Any other word, including the empty
  // one, is wrapped in single quotes, with each quote inside it written as '\'' (close, escaped
  // quote, reopen). For example, it's becomes 'it'\''s'.
  if (!s.empty() && s.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./=:,+@%") ==
                        std::string::npos)
    return s;
  std::string o = "'";
  for (char c : s) o += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return o + "'";
}

// Percentage, speed and time left on a terminal, a few times a second.
class Progress {
 public:
  // Progress is drawn only when stderr is a terminal, so a redirected stderr gets no
  // carriage-return lines.
  Progress() : enabled_(::isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()) {}
  void Show(uint64_t done, uint64_t total) {
    if (!enabled_ || total == 0) return;
    const auto now = std::chrono::steady_clock::now();
    // Drawing is limited to once per 250 ms, except that the final call with done equal to total
    // always draws, so 100% is shown.
    if (now - last_ < std::chrono::milliseconds(250) && done < total) return;
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? done / seconds : 0;
    // Time left is what remains divided by the average rate since start. For example, 300 MB done
    // in 10 s gives 30 MB/s, and 600 MB left then gives 20 s, printed as "0:20".
    const double left = rate > 0 ? (total - done) / rate : 0;
    std::fprintf(stderr, "\r%5.1f%%  %7.1f MB/s  %3d:%02d left ", 100.0 * done / total, rate / 1e6,
                 static_cast<int>(left) / 60, static_cast<int>(left) % 60);
    std::fflush(stderr);
    // End uses this to erase the line only when something was drawn.
    shown_ = true;
  }
  void End() {
    // Forty spaces between two carriage returns blank out the progress line, leaving the cursor at
    // its start.
    if (shown_) std::fprintf(stderr, "\r%40s\r", "");
  }

 private:
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_, last_;
};

int RunSurvey(const std::vector<std::string>& argv) {
  std::vector<std::string> valued = kSourceValued;
  valued.insert(valued.end(), {"gap", "json", "html"});
  const Args args(argv, valued, kSourceFlags);
  const SourceOptions source = ParseSourceOptions(args);
  evidence::SurveyOptions options;
  options.format = source.format;
  options.disk = source.disk;
  // The gap can range from 0 up to 366 days in seconds.
  options.gapSeconds = static_cast<uint32_t>(args.GetInt("gap", evidence::kDefaultSurveyGap, 0, 86400 * 366));
  const auto json = args.Get("json");
  const auto html = args.Get("html");

  evidence::SurveyProvenance provenance;
  provenance.toolVersion = std::string("qrf ") + ORVANE_RELEASE;
  provenance.commandLine = "qrf survey";
  // Each argument is quoted as a shell would need it, so the command line in the report can be
  // pasted back.
  for (const auto& a : argv) provenance.commandLine += " " + ShellWord(a);
  provenance.gapSeconds = options.gapSeconds;
  provenance.startedUtc = evidence::UtcText(std::time(nullptr));

  Progress progress;
  // The callback holds progress by reference; progress outlives the Survey call that invokes it.
  options.progress = [&](uint64_t done, uint64_t total) { progress.Show(done, total); };
  evidence::SurveyResult result;
  std::string error;
  const evidence::SurveyStatus status = evidence::Survey(source.path, options, &result, &error);
  // The progress line is cleared before any complaint, so the error does not land on the same
  // line.
  progress.End();
  // A source that cannot be opened exits 2; any other failed survey exits 1.
  if (status == evidence::SurveyStatus::kCannotOpen) {
    Complain(source.path + ": " + error);
    return kExitUsage;
  }
  if (status != evidence::SurveyStatus::kOk) {
    Complain(source.path + ": " + error);
    return kExitFailure;
  }
  provenance.finishedUtc = evidence::UtcText(std::time(nullptr));

  std::fputs(evidence::SurveyTsv(result).c_str(), stdout);
  int exit = kExitOk;
  // A report that cannot be written is reported and makes the exit 1, but the other report is
  // still attempted and the TSV has already been printed.
  auto write = [&](const std::optional<std::string>& path, const std::string& text) {
    if (!path) return;
    std::string why;
    if (!evidence::WriteReportFile(*path, text, &why)) {
      Complain(*path + ": " + why);
      exit = kExitFailure;
    }
  };
  write(json, evidence::SurveyJson(result, provenance));
  write(html, evidence::SurveyHtml(result, provenance));
  return exit;
}

const RegisterCommand kRegister("survey",
                                "survey FILE [--disk] [--format N] [--gap SECONDS] [--json FILE] [--html FILE]",
                                RunSurvey);

}  // namespace
}  // namespace qrf
