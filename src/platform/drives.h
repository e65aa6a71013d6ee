// Whole-disk block devices of the machine, and their geometry.
//
// Drives are found under a root directory (normally "/"): every entry of ROOT/sys/block
// that has a `device` entry is a physical whole disk (loop, RAM, zram, device-mapper and
// software RAID devices have none). They are numbered in natural name order (sda, sdb, ...,
// sdz, sdaa; nvme0n1 before nvme1n1) and opened as ROOT/dev/NAME. Tests point the root at a
// folder of fake devices made of regular files, with the sysfs entries they need.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file.h"

namespace orvane::platform {

// Media type codes of a geometry: 0 unknown, 1-10 the floppy kinds, 11 removable media,
// 12 fixed hard disk.
inline constexpr uint32_t kMediaUnknown = 0;
inline constexpr uint32_t kMediaFloppy = 2;
inline constexpr uint32_t kMediaRemovable = 11;
inline constexpr uint32_t kMediaFixed = 12;

struct DriveGeometry {
  uint64_t cylinders = 0;
  uint32_t mediaType = kMediaUnknown;
  uint32_t tracksPerCylinder = 0;
  uint32_t sectorsPerTrack = 0;
  uint32_t bytesPerSector = 0;

  // cylinders x tracks x sectors x bytes: slightly below the capacity, since a disk's
  // sectors rarely fill a last whole cylinder.
  uint64_t Bytes() const {
    return cylinders * tracksPerCylinder * sectorsPerTrack * bytesPerSector;
  }
};

// The geometry a disk of `capacity` bytes reports: 255 heads, 63 sectors per track, as
// many whole cylinders as fit.
DriveGeometry GeometryFromCapacity(uint64_t capacity, uint32_t bytesPerSector, uint32_t mediaType);

// Names of the whole disks under `root`, in drive-number order.
std::vector<std::string> ListWholeDisks(const std::string& root);
std::string DiskDevicePath(const std::string& root, const std::string& name);

// Geometry of the disk `name` opened as `device`: from the device itself when it is a block
// device, otherwise from the sysfs entries (`size` in 512-byte units and
// `queue/logical_block_size`), as fake devices have them. The media type comes from sysfs:
// `removable` 1 or 0, floppy drives (fd*) as a floppy kind, unknown when unreadable.
bool QueryDiskGeometry(const ReadOnlyFile& device, const std::string& root, const std::string& name,
                       DriveGeometry* geometry);

// Geometry of an opened block device, from the device alone.
bool QueryBlockDeviceGeometry(const ReadOnlyFile& device, DriveGeometry* geometry);

}  // namespace orvane::platform
