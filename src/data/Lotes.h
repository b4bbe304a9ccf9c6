#pragma once

#include <QtGlobal>

// Varesta.numero es un entero de 16 bits: el menor y el mayor número de lote que se pueden
// guardar.
constexpr qint32 kNumeroLoteMinimo = -32768;
constexpr qint32 kNumeroLoteMaximo = 32767;
