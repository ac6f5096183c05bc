// Opens the bytes as a ZIP package and inflates every member, whole and through a member stream;
// a package that opens is written again with the writer and must read back with the same members.
#include "platform/core/streams.h"
#include "platform/core/zip_package.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool ACondition)
{
  if (!ACondition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size > 1 << 20) return 0;
  hxMemoryStream input(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  std::vector<std::pair<QString, QByteArray>> members;
  try {
    ThxZIPStreamReader reader(input);
    Check(reader.Count() >= 0 && quint64(reader.Count()) <= size / 46);
    for (int i = 0; i < reader.Count(); ++i) {
      Check(reader.Find(reader.Items(i).Name) == i);
      try {
        const QByteArray bytes = reader.ReadBytes(i);
        Check(quint64(bytes.size()) == reader.Items(i).UncompressedSize);
        // The member stream gives the same bytes after seeking back.
        std::unique_ptr<hxStream> stream = reader.OpenFile(i);
        QByteArray again(bytes.size(), Qt::Uninitialized);
        stream->Seek(bytes.size() / 2, hxsoBeginning);
        stream->SetPosition(0);
        if (!bytes.isEmpty()) stream->ReadBuffer(again.data(), again.size());
        Check(again == bytes);
        if (!reader.Items(i).Name.isEmpty()) members.emplace_back(reader.Items(i).Name, bytes);
      } catch (const EhxException&) {
      }
    }
  } catch (const EhxException&) {
    return 0;
  }

  hxMemoryStream output;
  {
    ThxZIPStreamWriter writer(output);
    for (size_t i = 0; i < members.size(); ++i) {
      if (i % 2) {
        writer.AddFile(members[i].first, members[i].second);
      } else {
        const QByteArray& bytes = members[i].second;
        writer.AddFile(members[i].first, [&bytes](hxStream& entry) { entry.WriteBuffer(bytes); });
      }
    }
    writer.Finish();
  }
  ThxZIPStreamReader reader(output);
  Check(reader.Count() == int(members.size()));
  for (size_t i = 0; i < members.size(); ++i) {
    Check(reader.Items(int(i)).Name == members[i].first);
    Check(reader.ReadBytes(int(i)) == members[i].second);
  }
  return 0;
}
