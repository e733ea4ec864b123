// Fourier transforms of the engine: in place, single precision, no
// normalisation.  In each dimension X(k) = sum_j x(j) exp(sign 2 pi i j k / n),
// first dimension fastest; a negative sign counts as -1, any other as +1.
//
// Forms:
//   +1  complex data, interleaved (re, im) floats;
//    0  real to half spectrum: nx reals per row packed with row length nx in,
//       nx/2 + 1 complex values per row (nx + 2 floats) out;
//   -1  half spectrum to real: the reverse (the missing half is the
//       complex-conjugate mirror); dimensions are processed in reverse.
// The real forms need (nx + 2) * (product of the other sizes) floats.
//
// A half spectrum's kx = 0 and kx = nx/2 planes are first made
// conjugate-symmetric over the other dimensions ((X(k) + conj X(-k)) / 2),
// so form -1 gives the real part of the full complex inverse, whatever the
// backend.
//
// Refusals: a real form with an odd (or non-positive) first size does
// nothing.  Each size is factored into 4s, 2s and odd prime factors; when a
// size's largest odd factor exceeds the work limit (or the work array is
// missing), the transform stops before that dimension.  Both return 0, a
// complete transform 1.
//
// Working state (factor plans, line buffers) lives in module-level storage,
// made once per size and kept: one transform at a time.
#pragma once

namespace osmira {

int fourier_transform(float *data, const int *dims, int ndim, int sign, int form, float *work,
                      int work_limit);

// The wave elements' form: direction +1 turns nx x ny real heights into
// their half spectrum (sign -1), direction -1 turns a half spectrum back
// into real heights (sign +1).  Work limit 100 complex values.
int fft_real_2d(float *data, int nx, int ny, int direction);

// The transform's kernels come in two copies: on four-lane SSE vectors,
// used where the processor has SSE2 (on 32-bit x86 the processor is asked
// at the first transform), and plain code.  They give the same bits where
// scalar arithmetic rounds to single precision (x86-64); under the x87's
// wider intermediates the plain copy may differ in the last bits.  Timings
// and tests may ask for the plain copy (false: the vector one again, where
// the processor has it).  Not during a transform.
void fft_use_plain_kernels(bool plain);
// True when the next transform runs on a vector copy.
bool fft_vector_kernels_in_use();
// On x86-64 the vector copy also comes eight lanes wide (AVX), chosen where
// the processor and system have it; timings and tests may ask for the
// four-lane copy instead (false: the widest again).  Same bits either way.
void fft_use_four_lane_kernels(bool four);
// The lanes of the copy the next transform runs on: 8, 4, or 1 (plain).
int fft_kernel_lanes();

// True when fft_real_2d runs on FFTW (a build option); the contract is the
// same either way.
bool fft_uses_fftw();

// Frees the kept working state (plans and buffers).
void fft_release_plans();

// Frees the kept working state and, with FFTW, FFTW's own planner state,
// which invalidates every FFTW plan of the same FFTW copy.  For a program
// or module that holds its FFTW alone (the module links it statically),
// when it ends or is unloaded.
void fft_release_library_state();

}  // namespace osmira
