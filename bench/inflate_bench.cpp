// How fast the deflated members of a package inflate, in MB/s (10^6 bytes a second) of inflated
// output, best of RUNS runs each:
//
//   reader 256K   the ZIP reader's member stream (OpenFile) read 256 KiB at a time, as the XML
//                 reader's read-ahead takes a large part (the ODS content): zlib streaming, the
//                 CRC and the size checks
//   reader 64K    the same, 64 KiB at a time, as the XLSX worksheet rows scanner takes its pieces
//                 and ExtractFile copies a member
//   zlib          zlib's inflate alone, streaming: 256 KiB slices of compressed input (as the
//                 reader takes them) into 256 KiB of output at a time, no CRC
//   zlib+crc      the same with zlib's crc32 of the output
//   libdeflate    libdeflate_deflate_decompress of the whole member into a buffer of its declared
//                 size, no CRC (only when the build found libdeflate)
//   ldf+crc       the same with libdeflate_crc32 of the output
//
//   inflate_bench [RUNS] [FILE...]   default: 5 runs; /tmp/xlsx_load_bench/cells_1m.xlsx,
//                                    /tmp/xlsx_load_bench/formulas_600k.xlsx and
//                                    /tmp/ods_load_bench/cells_1m.ods, those that exist
//
// Every deflated member of 1 MiB or more gets a line; the smaller ones are summed into one line per
// package. Each output is checked against the member's CRC once. The load average is printed with
// the results.
#include "platform/core/streams.h"
#include "platform/core/zip_package.h"

#include "bench/bench_measures.h"

#include <QByteArray>
#include <QFile>

#include <zlib.h>
#ifdef HX_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr qint64 kSlice = 0x40000;

struct Member {
  int Index = 0;
  std::string Name;
  QByteArray Deflated;
  quint64 Size = 0;
  quint32 Crc = 0;
};

// The best of ARuns timings of AInflate over the members, in seconds; -1 when one run failed.
double Best(int ARuns, const std::vector<const Member*>& AMembers, const std::function<bool(const Member&)>& AInflate)
{
  double best = -1;
  for (int run = 0; run < ARuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (const Member* m : AMembers)
      if (!AInflate(*m)) return -1;
    const double seconds = Seconds(start);
    if (best < 0 || seconds < best) best = seconds;
  }
  return best;
}

// Inflates with zlib as the reader does: 256 KiB slices of input, AOut bytes of output at a time.
// Whether the output has the member's size (and CRC, when ACrc is set).
bool ZlibStreaming(const Member& AMember, std::vector<char>& AOut, bool ACrc)
{
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  quint64 used = 0, produced = 0;
  quint32 crc = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (z.avail_in == 0 && used < quint64(AMember.Deflated.size())) {
      const qint64 n = std::min<qint64>(kSlice, AMember.Deflated.size() - qint64(used));
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AMember.Deflated.constData() + used));
      z.avail_in = uInt(n);
      used += quint64(n);
    }
    z.next_out = reinterpret_cast<Bytef*>(AOut.data());
    z.avail_out = uInt(AOut.size());
    rc = inflate(&z, Z_NO_FLUSH);
    const uInt got = uInt(AOut.size()) - z.avail_out;
    if (ACrc) crc = quint32(crc32(crc, reinterpret_cast<const Bytef*>(AOut.data()), got));
    produced += got;
    if (rc != Z_OK && rc != Z_STREAM_END) break;
  }
  inflateEnd(&z);
  return rc == Z_STREAM_END && produced == AMember.Size && (!ACrc || crc == AMember.Crc);
}

void Report(const char* AFile, const std::string& AName, quint64 ASize, const std::vector<std::pair<const char*, double>>& ATimes)
{
  std::printf("%-19s %-26s %8.1f MB", AFile, AName.c_str(), double(ASize) / 1e6);
  for (const auto& [label, seconds] : ATimes) {
    if (seconds < 0)
      std::printf("  %12s", "failed");
    else
      std::printf("  %12.0f", double(ASize) / 1e6 / seconds);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
  int runs = 5;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (i == 1 && std::atoi(argv[i]) > 0)
      runs = std::atoi(argv[i]);
    else
      files.emplace_back(argv[i]);
  }
  if (files.empty())
    for (const char* f : {"/tmp/xlsx_load_bench/cells_1m.xlsx", "/tmp/xlsx_load_bench/formulas_600k.xlsx", "/tmp/ods_load_bench/cells_1m.ods"})
      if (QFile::exists(QString::fromUtf8(f))) files.emplace_back(f);
  if (files.empty()) {
    std::printf("usage: %s [RUNS] [FILE...]  (no default package found)\n", argv[0]);
    return 2;
  }

  std::vector<std::pair<const char*, double>> columns = {{"reader 256K", 0}, {"reader 64K", 0}, {"zlib", 0}, {"zlib+crc", 0}};
#ifdef HX_HAVE_LIBDEFLATE
  columns.insert(columns.end(), {{"libdeflate", 0}, {"ldf+crc", 0}});
#endif
  double load[3] = {};
  if (getloadavg(load, 3) > 0) std::printf("load average %.2f %.2f %.2f; best of %d runs; MB/s of inflated output\n", load[0], load[1], load[2], runs);
  std::printf("%-19s %-26s %11s", "package", "member", "size");
  for (const auto& column : columns) std::printf("  %12s", column.first);
  std::printf("\n");

  int result = 0;
  for (const std::string& path : files) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
      std::printf("%s: cannot be read\n", path.c_str());
      result = 1;
      continue;
    }
    const QByteArray bytes = file.readAll();
    hxMemoryStream stream(bytes);
    ThxZIPStreamReader zip(stream);
    std::vector<Member> members;
    for (int i = 0; i < zip.Count(); ++i) {
      const ThxZIPFileEntry& e = zip.Items(i);
      if (e.Method != 8) continue;
      members.push_back({i, e.Name.toStdString(), bytes.mid(qsizetype(e.DataOffset), qsizetype(e.CompressedSize)), e.UncompressedSize, e.CRC32});
    }
    std::vector<std::vector<const Member*>> groups;
    std::vector<const Member*> small;
    quint64 largest = 1;
    for (const Member& m : members) {
      largest = std::max(largest, m.Size);
      if (m.Size >= (quint64(1) << 20))
        groups.push_back({&m});
      else
        small.push_back(&m);
    }
    if (!small.empty()) groups.push_back(small);

    const std::string shortName = path.substr(path.find_last_of('/') + 1);
    std::vector<char> out(static_cast<std::size_t>(kSlice));
    std::vector<char> whole(static_cast<std::size_t>(largest));
    for (const auto& group : groups) {
      quint64 size = 0;
      for (const Member* m : group) size += m->Size;
      // A member counts once against the package's budget, however often it is opened.
      auto viaReader = [&](qint64 AChunk) {
        return [&, AChunk](const Member& m) {
          std::unique_ptr<hxStream> in = zip.OpenFile(m.Index);
          std::vector<char> buffer(static_cast<std::size_t>(AChunk));
          quint64 total = 0;
          for (;;) {
            const qint64 n = in->Read(buffer.data(), AChunk);
            if (n <= 0) break;
            total += quint64(n);
          }
          return total == m.Size;
        };
      };
      std::vector<std::pair<const char*, double>> times = columns;
      std::size_t c = 0;
      try {
        times[c++].second = Best(runs, group, viaReader(kSlice));
        times[c++].second = Best(runs, group, viaReader(0x10000));
      } catch (const EhxZIPError& error) {
        std::printf("%s: %s\n", path.c_str(), error.Message().toStdString().c_str());
        return 1;
      }
      times[c++].second = Best(runs, group, [&](const Member& m) { return ZlibStreaming(m, out, false); });
      times[c++].second = Best(runs, group, [&](const Member& m) { return ZlibStreaming(m, out, true); });
#ifdef HX_HAVE_LIBDEFLATE
      libdeflate_decompressor* d = libdeflate_alloc_decompressor();
      auto viaLibdeflate = [&](bool ACrc) {
        return [&, ACrc](const Member& m) {
          std::size_t got = 0;
          if (libdeflate_deflate_decompress(d, m.Deflated.constData(), std::size_t(m.Deflated.size()), whole.data(), std::size_t(m.Size),
                                            &got) != LIBDEFLATE_SUCCESS)
            return false;
          return got == m.Size && (!ACrc || libdeflate_crc32(0, whole.data(), got) == m.Crc);
        };
      };
      times[c++].second = Best(runs, group, viaLibdeflate(false));
      times[c++].second = Best(runs, group, viaLibdeflate(true));
      libdeflate_free_decompressor(d);
#endif
      for (const auto& t : times)
        if (t.second < 0) result = 1;
      Report(shortName.c_str(), group.size() == 1 ? group.front()->Name : std::to_string(group.size()) + " smaller members", size, times);
    }
  }
  return result;
}
