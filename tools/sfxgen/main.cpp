// Writes one short synthesized effect per name as 16-bit mono PCM .wav into the given folder.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// Builds a fixed table of sound effects, synthesizes each in memory and writes it as a WAV file
// into the folder given on the command line. An effect is a list of timed notes. Rendering sums
// the notes into one floating-point buffer and then converts that to 16-bit samples, which the
// writer puts behind a hand-built header. The sample rate is shared by rendering and the header,
// so pitch and duration on playback stay in step with the synthesis.
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

enum class Wave { Sine, Square, Triangle, Noise };

// One tone: a frequency glide with a short attack and an exponential-ish release.
struct Note {
  double start;  // seconds from the effect's start
  double length;
  // Hertz at the note's start; equal to freqTo for a steady pitch. Noise ignores both.
  double freqFrom;
  double freqTo;
  Wave wave;
  // Linear gain applied before mixing. Zero still makes the note count towards the effect's
  // duration.
  double volume;
};

// Notes are placed by their own start times and may overlap; list order does not sequence them.
// The name becomes the file name without its extension.
struct Effect {
  const char* name;
  std::vector<Note> notes;
};

// Phase is counted in cycles, not radians, and must not be negative, or fmod would break the
// square and triangle shapes. Only noise draws from rng.
double Oscillator(Wave wave, double phase, std::mt19937& rng) {
  switch (wave) {
    case Wave::Sine: return std::sin(2 * kPi * phase);
    case Wave::Square: return std::fmod(phase, 1.0) < 0.5 ? 0.6 : -0.6;
    case Wave::Triangle: {
      const double p = std::fmod(phase, 1.0);
      // Runs from 1 at p = 0 down to -1 at p = 0.5 and back up.
      return 4 * std::abs(p - 0.5) - 1;
    }
    case Wave::Noise: return std::uniform_real_distribution<double>(-1, 1)(rng);
  }
  return 0;
}

std::vector<int16_t> Render(const Effect& effect) {
  double total = 0;
  for (const auto& n : effect.notes) total = std::max(total, n.start + n.length);
  // The extra element keeps the buffer non-empty even without notes. A 0.03 s effect gives 661.5,
  // cut to 661, plus 1 = 662 samples.
  std::vector<double> mix(static_cast<size_t>(total * kRate) + 1, 0.0);
  std::mt19937 rng(1234);  // fixed seed: identical files on every build
  for (const auto& n : effect.notes) {
    const size_t first = static_cast<size_t>(n.start * kRate);
    const size_t count = static_cast<size_t>(n.length * kRate);
    // Very short notes get a quarter of their length as attack, so the ramp always ends before the
    // note does.
    const double attack = std::min(0.005, n.length / 4);
    double phase = 0;
    for (size_t i = 0; i < count && first + i < mix.size(); ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double progress = t / n.length;
      const double freq = n.freqFrom + (n.freqTo - n.freqFrom) * progress;
      // Accumulating phase per sample keeps the wave continuous while the frequency glides;
      // multiplying the current frequency by t would bend the pitch wrongly.
      phase += freq / kRate;
      // Progress stays below 1 because i stops before count, so pow never sees a negative base.
      const double env = t < attack ? t / attack : std::pow(1.0 - progress, 1.5);
      mix[first + i] += n.volume * env * Oscillator(n.wave, phase, rng);
    }
  }
  std::vector<int16_t> pcm(mix.size());
  for (size_t i = 0; i < mix.size(); ++i) {
    // Overlapping notes can sum past full scale, so clamping must precede the cast to keep it in
    // int16_t range.
    pcm[i] = static_cast<int16_t>(std::clamp(mix[i], -1.0, 1.0) * 32000);
  }
  return pcm;
}

// Emits the low byte first, as WAV requires, whatever the host's byte order: 22050 (0x5622)
// becomes 22 56 00 00.
void Put32(std::ofstream& out, uint32_t v) {
  const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
  out.write(b, 4);
}
void Put16(std::ofstream& out, uint16_t v) {
  const char b[2] = {char(v & 0xFF), char(v >> 8)};
  out.write(b, 2);
}

// Writes to a temporary name and renames it at the end, so a failed write never leaves a partial
// file under the final name.
bool WriteWav(const std::filesystem::path& path, const std::vector<int16_t>& pcm) {
  const auto tmp = path.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size excludes its own first 8 bytes: 662 samples make 1324 data bytes and a size of
    // 1360.
    Put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, kRate);
    // Bytes per second, then bytes per sample frame, then bits per sample; all three must change
    // together with the sample format or channel count.
    Put32(out, kRate * 2);
    Put16(out, 2);
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, dataBytes);
    for (int16_t s : pcm) Put16(out, static_cast<uint16_t>(s));
    // Stream errors persist, so this one check also catches any earlier failed write.
    if (!out.flush()) return false;
  }
  std::error_code ec;
  // Runs after the inner scope has closed the stream, since some platforms refuse to rename an
  // open file.
  std::filesystem::rename(tmp, path, ec);
  return !ec;
}

// Notes of a rising or falling arpeggio.
std::vector<Note> Arpeggio(std::initializer_list<double> freqs, double step, double length, Wave wave,
                           double volume) {
  // Each frequency becomes a steady note starting step seconds after the previous one. Notes
  // overlap when length exceeds step: with 0.08 and 0.1, two notes last 0.18 s in total.
  std::vector<Note> notes;
  double at = 0;
  for (double f : freqs) {
    notes.push_back({at, length, f, f, wave, volume});
    at += step;
  }
  return notes;
}

std::vector<Effect> Effects() {
  using W = Wave;
  // In "runtime", the silent last note only stretches the buffer to about 0.99 s; without it the
  // loop would restart right after the second tick, at 0.52 s. In "frustration", the two slightly
  // detuned square waves beat against each other, at 3 Hz at first and 2 Hz by the end.
  std::vector<Effect> fx = {
      {"background", {{0, 2.0, 220, 220, W::Sine, 0.2}, {0, 2.0, 277.2, 277.2, W::Sine, 0.15},
                      {0, 2.0, 329.6, 329.6, W::Sine, 0.15}}},
      {"startapp", Arpeggio({392, 523.3, 659.3, 784}, 0.09, 0.3, W::Triangle, 0.5)},
      {"newgame", Arpeggio({523.3, 659.3, 784, 1046.5}, 0.07, 0.25, W::Square, 0.3)},
      {"click", {{0, 0.03, 1800, 1400, W::Sine, 0.6}}},
      {"slidecontrol", {{0, 0.06, 600, 900, W::Triangle, 0.4}}},
      {"details", {{0, 0.12, 700, 1100, W::Sine, 0.45}}},
      {"superpowerselect", Arpeggio({880, 1318.5}, 0.05, 0.12, W::Triangle, 0.45)},
      {"select", {{0, 0.07, 1000, 1200, W::Sine, 0.5}}},
      {"unfold", {{0, 0.18, 400, 900, W::Triangle, 0.4}}},
      {"deselect", {{0, 0.07, 1200, 1000, W::Sine, 0.5}}},
      {"startgame", Arpeggio({440, 554.4, 659.3, 880}, 0.06, 0.2, W::Triangle, 0.45)},
      {"packclick", {{0, 0.04, 300, 200, W::Square, 0.35}, {0, 0.02, 0, 0, W::Noise, 0.2}}},
      {"magnify", {{0, 0.15, 500, 1000, W::Sine, 0.45}}},
      {"scrollcards", {{0, 0.05, 0, 0, W::Noise, 0.25}, {0, 0.04, 900, 700, W::Sine, 0.3}}},
      {"menu", {{0, 0.08, 660, 660, W::Triangle, 0.4}, {0.06, 0.08, 880, 880, W::Triangle, 0.4}}},
      {"throwaway", {{0, 0.25, 0, 0, W::Noise, 0.3}, {0, 0.25, 900, 200, W::Sine, 0.35}}},
      {"confirmation_throwaway",
       {{0, 0.3, 0, 0, W::Noise, 0.3}, {0, 0.3, 700, 120, W::Triangle, 0.4}}},
      {"cancel", Arpeggio({659.3, 523.3}, 0.08, 0.12, W::Triangle, 0.4)},
      {"startplaycard", {{0, 0.2, 300, 800, W::Triangle, 0.45}, {0.1, 0.15, 800, 1200, W::Sine, 0.3}}},
      {"minimize", {{0, 0.15, 1000, 500, W::Sine, 0.45}}},
      {"cardfinished", Arpeggio({659.3, 784, 987.8}, 0.07, 0.2, W::Sine, 0.5)},
      {"pause", Arpeggio({784, 587.3}, 0.08, 0.1, W::Square, 0.25)},
      {"confirmation", Arpeggio({587.3, 880}, 0.08, 0.14, W::Sine, 0.5)},
      // One second of clock ticks: played looped while the card timer runs.
      {"runtime", {{0, 0.02, 2400, 2400, W::Sine, 0.4}, {0.5, 0.02, 2000, 2000, W::Sine, 0.35},
                   {0.99, 0.0001, 0, 0, W::Sine, 0}}},
      {"unpause", Arpeggio({587.3, 784}, 0.08, 0.1, W::Square, 0.25)},
      {"frustration", {{0, 0.5, 300, 180, W::Square, 0.3}, {0, 0.5, 303, 182, W::Square, 0.2}}},
      {"cheer_short", Arpeggio({523.3, 659.3, 784, 1046.5}, 0.06, 0.3, W::Triangle, 0.45)},
      {"cheer_long", Arpeggio({523.3, 659.3, 784, 1046.5, 784, 1046.5, 1318.5}, 0.1, 0.4,
                              W::Triangle, 0.4)},
      {"newcard", {{0, 0.1, 0, 0, W::Noise, 0.2}, {0.03, 0.12, 900, 1300, W::Sine, 0.4}}},
      {"singfill", {{0, 0.6, 400, 1600, W::Sine, 0.35}}},
      {"001", {{0, 0.15, 440, 440, W::Sine, 0.5}}},
      {"002", {{0, 0.15, 554.4, 554.4, W::Sine, 0.5}}},
      {"003", {{0, 0.15, 659.3, 659.3, W::Sine, 0.5}}},
  };
  return fx;
}

}  // namespace

// Returns 2 for wrong usage and 1 for a file system failure. It stops at the first effect that
// cannot be written, leaving those already finished in place.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  // A folder that already exists is not an error, so the tool can be rerun over earlier output.
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "sfxgen: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  for (const auto& effect : Effects()) {
    const auto path = dir / (std::string(effect.name) + ".wav");
    if (!WriteWav(path, Render(effect))) {
      std::fprintf(stderr, "sfxgen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
