#pragma once

#include <QtGlobal>

// Varesta.numero es un entero de 16 bits: el mayor número de lote que se puede guardar.
constexpr qint32 kNumeroLoteMaximo = 32767;
