// The engine's kernels that come in two copies, plain and on SSE2 (the
// transform's butterflies, the spectral elements' phase rotation): which
// copy runs.  On x86-64 SSE2 is always there; the 32-bit Windows build is
// for processors without it and asks the processor (CPUID) once.
#pragma once

namespace osmira {

// True when the engine runs its SSE2 copies: the processor has SSE2 and
// the plain copies were not asked for.
bool engine_vector_kernels();

// Asks for the plain copies (timings and tests), or, with false, for the
// SSE2 ones again where the processor has them.  Not while the engine runs.
void engine_use_plain_kernels(bool plain);

}  // namespace osmira
