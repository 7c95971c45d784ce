// Sound clips from the resources folder.
#include "FuzzSupport.h"
#include "platform/audio/AudioClip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = fuzz::WriteScratch("in.wav", fuzz::Text(data, size));
    fuzz::QuietLog log;
    // A refused clip comes back empty and passes; one that loads must have a usable sample rate
    // and length.
    if (platform::AudioClipRef clip = platform::LoadWav(file, &log)) {
        FUZZ_CHECK(clip->sampleRate > 0);
        FUZZ_CHECK(clip->length >= 0);
    }
    return 0;
}
