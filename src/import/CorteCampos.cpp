/*
 * Cuts one fixed-width line into its fields: CortarCampos walks the format rows, has
 * ExigirPosiciones reject impossible positions, and leaves trimmed views in destino.
 */
#include "import/CorteCampos.h"

#include "import/FormatoImportacion.h"
#include "import/Valores.h"
#include "services/ErrorBase.h"

void ExigirPosiciones(const CampoFormato& campo) {
    if (campo.desde < 1 || campo.hasta < campo.desde - 1) {
        throw ErrorBase(5, QStringLiteral("Llamada a procedimiento o argumento no válidos."));
    }
}

void CortarCampos(const QList<CampoFormato>& formato, QStringView linea, CamposLinea& destino) {
    for (const CampoFormato& campo : formato) {
        if (campo.orden < 1 || campo.orden > CamposLinea::kCantidad) {
            continue;
        }
        ExigirPosiciones(campo);
        const size_t i = static_cast<size_t>(campo.orden - 1);
        // Both ends count: desde 5 and hasta 8 give 4 characters, and hasta = desde - 1 gives an
        // empty field. The start is clamped to the line length, so a line that ends before desde
        // gives an empty field too.
        const qsizetype largo = qsizetype(campo.hasta) - campo.desde + 1;
        const QStringView limpio =
            recortarBlancos(linea.mid(qMin<qsizetype>(campo.desde - 1, linea.size()), largo));
        if (campo.orden >= 9) {
            mayusculasLatin1(limpio, destino.mayusculas[i]);
            destino.campos[i] = destino.mayusculas[i];
        } else {
            destino.campos[i] = limpio;
        }
    }
}
