#pragma once

#include <QString>

class Corrida;

// Cómo termina una pasada de verificación.
enum class FinPasada { Completa, ConErrores, Cancelada };

struct ResultadoCarga {
    FinPasada fin = FinPasada::Completa;
    // Primera línea con letras cuando todo lo que no es ASCII forma UTF-8 válido (0: no es así).
    qint64 lineaUtf8 = 0;
};

// Las tres pasadas que examinan el archivo antes de importarlo. Informan por la corrida; los
// fallos de las dos primeras se muestran en una caja y la pasada sigue.
// Carga: cuenta las líneas (fija lineasLeidas).
ResultadoCarga verificarCarga(Corrida& corrida, const QString& ruta);
// Formato: el largo de cada línea contra el formato.
FinPasada verificarFormato(Corrida& corrida, const QString& ruta, qint64 lineaUtf8);
// Tipos: índices, cotas y tipo de cada campo. No mira la cancelación; lanza ErrorBase.
FinPasada verificarTipos(Corrida& corrida, const QString& ruta);
