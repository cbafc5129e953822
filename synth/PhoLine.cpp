/*
 * Turns one line of text into a PhoLine by taking blank-separated fields off the front of a
 * shrinking view, so nothing is copied and out.name holds only as long as the caller's line. The
 * first field picks the kind; for a phone the rest must be a duration and whole pairs of numbers.
 * A failed check leaves the kind bad, and a phone is declared only after the last field has
 * passed.
 */
#include "synth/PhoLine.h"

#include <charconv>
#include <cmath>

namespace korali::synth {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Next blank-separated field; empty at the end.
std::string_view nextField(std::string_view& rest) {
  std::size_t begin = 0;
  while (begin < rest.size() && isBlank(rest[begin])) ++begin;
  std::size_t end = begin;
  while (end < rest.size() && !isBlank(rest[end])) ++end;
  const std::string_view field = rest.substr(begin, end - begin);
  rest.remove_prefix(end);
  return field;
}

// from_chars takes no leading plus, so one is removed first. The whole field must be used up,
// which refuses "12ms", and isfinite refuses "inf" and "nan", which from_chars reads as numbers.
bool toNumber(std::string_view field, double& value) {
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  return error == std::errc() && end == field.data() + field.size() && std::isfinite(value);
}

void fail(PhoLine& out, const char* why) {
  out.kind = PhoLine::Kind::bad;
  out.fault = why;
}

}  // namespace

void parsePhoLine(std::string_view line, PhoLine& out) {
  out.kind = PhoLine::Kind::nothing;
  out.pointCount = 0;
  out.fault = "";
  if (const std::size_t comment = line.find(';'); comment != std::string_view::npos) {
    line = line.substr(0, comment);
  }
  std::string_view rest = line;
  out.name = nextField(rest);
  if (out.name.empty()) return;
  if (out.name == "#") {
    out.kind = nextField(rest).empty() ? PhoLine::Kind::flush : PhoLine::Kind::bad;
    out.fault = "há texto depois do \"#\"";
    return;
  }
  const std::string_view duration = nextField(rest);
  if (!toNumber(duration, out.durationMs)) return fail(out, "a duração não é um número");
  if (out.durationMs < 0 || out.durationMs > kMaxDurationMs) return fail(out, "a duração passa de 10000 ms");
  for (std::string_view position = nextField(rest); !position.empty(); position = nextField(rest)) {
    // Tested before the slot is taken, so a 65th point never writes past the array.
    if (out.pointCount == kMaxPitchPoints) return fail(out, "a linha tem mais de 64 pontos de altura");
    PitchPoint& point = out.points[out.pointCount++];
    // A position without a pitch leaves an empty second field, which toNumber refuses.
    if (!toNumber(position, point.position) || !toNumber(nextField(rest), point.hz)) {
      return fail(out, "um ponto de altura não é um par de números (posição e altura)");
    }
    if (point.position < 0 || point.position > 100 || point.hz <= 0 || point.hz > kMaxPitchHz) {
      return fail(out, "um ponto de altura tem a posição fora de 0 a 100 ou a altura fora de 0 a 2000 Hz");
    }
  }
  out.kind = PhoLine::Kind::phone;
}

}  // namespace korali::synth
