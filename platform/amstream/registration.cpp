// Registers CLSID_AMMultiMediaStream with CoCreateInstance before main runs. Nothing
// refers to this object by name: kel_keep_registrar makes every program that links the
// library ask for kel_amstream_registrar, which keeps it.
#include "amstream/amstream.h"
#include "amstream/multimedia_stream.h"

namespace {

struct Registrar {
    Registrar() {
        platform::com::RegisterClass(CLSID_AMMultiMediaStream,
                                     &platform::amstream::MultiMediaStream::Create);
    }
};

const Registrar g_registrar;

}  // namespace

extern "C" {
extern const int kel_amstream_registrar;
const int kel_amstream_registrar = 1;
}
