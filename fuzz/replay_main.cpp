// Runs one fuzz target over every file of the folders given on the command line, then over a fixed
// number of deterministic mutations of them (bit flips, byte changes, truncations, duplicated
// slices). A crash, a sanitizer report or a hang fails the run; exceptions are the target's business.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

struct SplitMix {
  std::uint64_t state;
  std::uint64_t Next()
  {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t Below(std::size_t n) { return n ? static_cast<std::size_t>(Next() % n) : 0; }
};

std::vector<std::uint8_t> Mutate(const std::vector<std::uint8_t>& seed, SplitMix& rng)
{
  std::vector<std::uint8_t> data = seed;
  const int steps = 1 + static_cast<int>(rng.Below(4));
  for (int i = 0; i < steps; ++i) {
    switch (rng.Below(6)) {
    case 0:  // flip a bit
      if (!data.empty()) data[rng.Below(data.size())] ^= static_cast<std::uint8_t>(1u << rng.Below(8));
      break;
    case 1: {  // an interesting byte
      static const std::uint8_t kBytes[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE, 0x20, 0x3C, 0x22};
      if (!data.empty()) data[rng.Below(data.size())] = kBytes[rng.Below(sizeof kBytes)];
      break;
    }
    case 2:  // truncate
      if (!data.empty()) data.resize(rng.Below(data.size()));
      break;
    case 3: {  // duplicate a slice
      if (data.empty()) break;
      const std::size_t from = rng.Below(data.size());
      const std::size_t len = 1 + rng.Below(std::min<std::size_t>(64, data.size() - from));
      std::vector<std::uint8_t> slice(data.begin() + from, data.begin() + from + len);
      data.insert(data.begin() + rng.Below(data.size() + 1), slice.begin(), slice.end());
      break;
    }
    case 4: {  // an interesting 32-bit value
      static const std::uint32_t kWords[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x10000, 0xFFFF};
      if (data.size() >= 4) {
        const std::uint32_t w = kWords[rng.Below(sizeof kWords / sizeof kWords[0])];
        std::memcpy(&data[rng.Below(data.size() - 3)], &w, 4);
      }
      break;
    }
    default:  // erase a byte
      if (!data.empty()) data.erase(data.begin() + rng.Below(data.size()));
      break;
    }
  }
  return data;
}

}  // namespace

int main(int argc, char** argv)
{
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);

  long mutations = 1000;
  std::vector<std::vector<std::uint8_t>> seeds;
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (arg.startsWith(QLatin1String("--mutations="))) {
      mutations = arg.mid(12).toLong();
      continue;
    }
    QDirIterator it(arg, QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext()) files << it.next();
    if (QFileInfo(arg).isFile()) files << arg;
    files.sort();
    for (const QString& name : files) {
      QFile f(name);
      if (!f.open(QIODevice::ReadOnly)) continue;
      const QByteArray bytes = f.readAll();
      seeds.emplace_back(bytes.begin(), bytes.end());
    }
  }
  if (seeds.empty()) seeds.emplace_back();

  for (const auto& seed : seeds) LLVMFuzzerTestOneInput(seed.data(), seed.size());
  SplitMix rng{0x5EED};
  for (long i = 0; i < mutations; ++i) {
    const auto data = Mutate(seeds[rng.Below(seeds.size())], rng);
    LLVMFuzzerTestOneInput(data.data(), data.size());
  }
  std::printf("%zu seeds, %ld mutations replayed\n", seeds.size(), mutations);
  return 0;
}
