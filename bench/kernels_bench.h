// The drawing kernels of the frame measured alone, with the variants that could replace them.
#pragma once

void registerKernelBenchmarks();
