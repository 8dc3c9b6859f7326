#include "files/Cfb.h"

#include "files/Bytes.h"

#include <stdexcept>
#include <vector>

namespace files::cfb {

namespace {

constexpr std::uint32_t kSector = 512;
constexpr std::uint32_t kPerFatSector = kSector / 4;
constexpr std::uint32_t kHeaderFat = 109;           // FAT sector numbers the header holds
constexpr std::uint32_t kPerDifatSector = kPerFatSector - 1;  // the last entry links the next
constexpr std::uint32_t kDifSect = 0xFFFFFFFC, kFatSect = 0xFFFFFFFD, kEndOfChain = 0xFFFFFFFE,
                        kFreeSect = 0xFFFFFFFF, kNoStream = 0xFFFFFFFF;

std::string entry(const std::u16string& name, unsigned type, std::uint32_t child, std::uint32_t start,
                  std::uint32_t size) {
    Bytes d;
    for (std::size_t i = 0; i < 32; ++i) d.u16(i < name.size() ? name[i] : 0);
    d.u16(name.empty() ? 0 : unsigned((name.size() + 1) * 2));
    d.u8(type).u8(name.empty() ? 0 : 1);   // type; colour black
    d.u32(kNoStream).u32(kNoStream).u32(child);
    for (int i = 0; i < 4; ++i) d.u32(0);  // class id
    d.u32(0);                              // state bits
    for (int i = 0; i < 4; ++i) d.u32(0);  // creation and modification times
    d.u32(start).u32(size).u32(0);         // the size's high half is 0 in version 3
    return d.s;
}

}  // namespace

void write(std::string_view stream, const std::u16string& name, Sink& out) {
    if (stream.size() < 4096) throw std::invalid_argument("compound file stream below the mini stream cutoff");
    if (stream.size() > 0x7FFFFFFFu) throw SaveError("The workbook is larger than the 2 GB that a workbook file can hold.");
    if (name.size() > 31) throw std::invalid_argument("compound file entry name too long");
    const auto streamSectors = std::uint32_t((stream.size() + kSector - 1) / kSector);
    const std::uint32_t dirSector = streamSectors;
    // The FAT must describe every sector, its own and the DIFAT's included.
    std::uint32_t fatSectors = 1, difatSectors = 0;
    for (;;) {
        std::uint32_t total = streamSectors + 1 + fatSectors + difatSectors;
        std::uint32_t needFat = (total + kPerFatSector - 1) / kPerFatSector;
        std::uint32_t needDifat = needFat > kHeaderFat ? (needFat - kHeaderFat + kPerDifatSector - 1) / kPerDifatSector : 0;
        if (needFat == fatSectors && needDifat == difatSectors) break;
        fatSectors = std::max(fatSectors, needFat);
        difatSectors = needDifat;
    }
    const std::uint32_t firstFat = dirSector + 1, firstDifat = firstFat + fatSectors;

    Bytes header;
    header.u32(0xE011CFD0).u32(0xE11AB1A1);           // signature D0 CF 11 E0 A1 B1 1A E1
    for (int i = 0; i < 4; ++i) header.u32(0);        // class id
    header.u16(0x003E).u16(0x0003).u16(0xFFFE);       // minor and major version, little-endian
    header.u16(9).u16(6);                             // 512-byte sectors, 64-byte mini sectors
    header.u16(0).u32(0);                             // reserved
    header.u32(0);                                    // directory sectors: always 0 in version 3
    header.u32(fatSectors).u32(dirSector).u32(0);     // FAT size, first directory sector, transaction
    header.u32(4096).u32(kEndOfChain).u32(0);         // mini stream cutoff; no mini FAT
    header.u32(difatSectors ? firstDifat : kEndOfChain).u32(difatSectors);
    for (std::uint32_t i = 0; i < kHeaderFat; ++i) header.u32(i < fatSectors ? firstFat + i : kFreeSect);
    out.write(header.s);

    out.write(stream);
    std::size_t tail = streamSectors * std::size_t(kSector) - stream.size();
    if (tail) out.write(std::string(tail, '\0'));

    std::string dir = entry(u"Root Entry", 5, 1, kEndOfChain, 0);
    dir += entry(name, 2, kNoStream, 0, std::uint32_t(stream.size()));
    dir += entry(u"", 0, kNoStream, 0, 0);
    dir += entry(u"", 0, kNoStream, 0, 0);
    out.write(dir);

    Bytes fat;
    for (std::uint32_t s = 0; s < streamSectors; ++s) fat.u32(s + 1 < streamSectors ? s + 1 : kEndOfChain);
    fat.u32(kEndOfChain);  // the directory
    for (std::uint32_t i = 0; i < fatSectors; ++i) fat.u32(kFatSect);
    for (std::uint32_t i = 0; i < difatSectors; ++i) fat.u32(kDifSect);
    fat.s.resize(std::size_t(fatSectors) * kSector, '\xFF');  // free
    out.write(fat.s);

    for (std::uint32_t d = 0; d < difatSectors; ++d) {
        Bytes difat;
        for (std::uint32_t i = 0; i < kPerDifatSector; ++i) {
            std::uint32_t fatIndex = kHeaderFat + d * kPerDifatSector + i;
            difat.u32(fatIndex < fatSectors ? firstFat + fatIndex : kFreeSect);
        }
        difat.u32(d + 1 < difatSectors ? firstDifat + d + 1 : kEndOfChain);
        out.write(difat.s);
    }
}

}  // namespace files::cfb
