// SplitGrammarSegments on field texts of 1 KB to 1 MB (code units) and on
// the shapes that cost it most.

#include <string>

#include "benchmark/benchmark.h"
#include "third_party/blink/renderer/core/editing/spellcheck/spell_checker.h"

namespace blink {
namespace {

enum class Shape {
  kShortParagraphs,   // a few sentences, then a blank line
  kLongParagraphs,    // some 2 KB each, split into sentences
  kOneParagraph,      // sentences with no paragraph break at all
  kNoWhitespace,      // one word
  kSingleLineBreaks,  // lines, never a blank one
  kNoPunctuation,     // words and spaces only
};

String MakeText(Shape shape, size_t size) {
  static const char16_t kSentence[] =
      u"The quick brown fox jumps over the lazy dog again. ";
  std::u16string text;
  text.reserve(size + 64);
  size_t in_paragraph = 0;
  while (text.size() < size) {
    switch (shape) {
      case Shape::kShortParagraphs:
        text += kSentence;
        if (++in_paragraph == 3) {
          text += u"\n\n";
          in_paragraph = 0;
        }
        break;
      case Shape::kLongParagraphs:
        text += kSentence;
        if (++in_paragraph == 40) {
          text += u"\n\n";
          in_paragraph = 0;
        }
        break;
      case Shape::kOneParagraph:
        text += kSentence;
        break;
      case Shape::kNoWhitespace:
        text += u"abcdefghij";
        break;
      case Shape::kSingleLineBreaks:
        text += u"A line of text without an end\n";
        break;
      case Shape::kNoPunctuation:
        text += u"words and more words ";
        break;
    }
  }
  text.resize(size);
  return String(text);
}

void BM_SplitGrammarSegments(benchmark::State& state) {
  String text = MakeText(static_cast<Shape>(state.range(0)),
                         static_cast<size_t>(state.range(1)));
  for (auto _ : state) {
    Vector<GrammarSegment> out =
        SplitGrammarSegments(text, kMaxGrammarSegments);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(1) * 2);
}

constexpr int64_t kKB = 1024;
constexpr int64_t kMB = 1024 * 1024;

BENCHMARK(BM_SplitGrammarSegments)
    ->ArgNames({"shape", "units"})
    ->Unit(benchmark::kMillisecond)
    ->ArgsProduct({{static_cast<int64_t>(Shape::kShortParagraphs),
                    static_cast<int64_t>(Shape::kLongParagraphs)},
                   {kKB, 100 * kKB, kMB}})
    ->ArgsProduct({{static_cast<int64_t>(Shape::kOneParagraph),
                    static_cast<int64_t>(Shape::kNoWhitespace),
                    static_cast<int64_t>(Shape::kSingleLineBreaks),
                    static_cast<int64_t>(Shape::kNoPunctuation)},
                   {100 * kKB, kMB}});

}  // namespace
}  // namespace blink
