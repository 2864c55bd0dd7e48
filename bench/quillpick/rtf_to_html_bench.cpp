// Throughput of the portable RTF reader on a 5 MB document of the kind word processors put on
// the pasteboard: font and colour tables, styled runs, escapes and Unicode characters.
#include <benchmark/benchmark.h>

#include <string>

#include "quillpick/rtf_to_html.h"

namespace {

std::string makeDocument(std::size_t target_size) {
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Helvetica;}"
      "{\\f1\\froman\\fcharset204 Times;}}{\\colortbl;\\red255\\green0\\blue0;"
      "\\red0\\green0\\blue255;}{\\*\\generator bench;}{\\info{\\title Report}}\n"
      "\\pard\\plain\\f0\\fs24 ";
  std::size_t paragraph = 0;
  while (rtf.size() < target_size) {
    rtf +=
        "The quick brown fox jumps over the lazy dog; {\\b bold words} and {\\i italic "
        "ones}, {\\cf1 red}, {\\ul underlined \\ulnone text}. Caf\\'e9 na\\'efve "
        "\\u8364? \\u8220?quoted\\u8221? {\\f1 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2} & <tags> "
        "and a tab\\tab here.\\par\n";
    if (++paragraph % 10 == 0) rtf += "{\\pict\\pngblip 89504e470d0a1a0a0000000d49484452}\\line\n";
  }
  rtf += "}";
  return rtf;
}

void BM_RtfToHtml5MB(benchmark::State& state) {
  const std::string rtf = makeDocument(5u << 20);
  std::size_t html_size = 0;
  for (auto _ : state) {
    const auto html = quillpick::convertRtfToHtml(rtf);
    html_size = html ? html->size() : 0;
    benchmark::DoNotOptimize(html_size);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rtf.size()));
  state.counters["html_bytes"] = static_cast<double>(html_size);
}
BENCHMARK(BM_RtfToHtml5MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
