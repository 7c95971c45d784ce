// The long sounds (music) as Ogg Vorbis files in the resources folder.
#include "FuzzSupport.h"
#include "platform/backends/vorbis/OggVorbis.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = fuzz::WriteScratch("in.ogg", fuzz::Text(data, size));
    fuzz::QuietLog log;
    if (platform::AudioClipRef clip = platform::LoadOggVorbis(file, &log)) {
        FUZZ_CHECK(clip->sampleRate > 0 && clip->channels > 0);
        FUZZ_CHECK(clip->samples.size() % static_cast<size_t>(clip->channels) == 0);
    }
    return 0;
}
