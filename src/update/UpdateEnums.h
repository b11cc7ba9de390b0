#pragma once

namespace zelvan::update {

// The unit in which the update windows show byte counts.
enum class TQdrAppUpdateFileSizeUnit { Auto, Bytes, KiloBytes, MegaBytes, GigaBytes };

// Which digest of the downloaded file is verified against the manifest.
enum class THashType { None, CRC32, MD5, SHA1 };

} // namespace zelvan::update
