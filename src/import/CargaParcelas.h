#pragma once

#include "services/Motor.h"

#include <QDateTime>
#include <QString>

class Corrida;

// Cómo termina la pasada de importación.
struct ResultadoImportacion {
    enum class Fin {
        Importada,   // las parcelas quedaron en el lote
        Fallida,     // no hubo datos que usar (importacionValida queda en false)
        Cancelada,   // ESC: no queda ninguna parcela de la corrida
        Abandonada,  // líneas repetidas o parcelas ya importadas: se informa `mensaje`
    };
    Fin fin = Fin::Fallida;
    QString mensaje;
};

// Pasa las líneas del archivo a la tabla de paso y de allí a Parcelas del lote actual, con el
// candado de escritura tomado de punta a punta. Los fallos de la base o del registro de
// inconsistencias salen como ErrorBase y no dejan nada cambiado.
ResultadoImportacion importarParcelas(Corrida& corrida, const QString& ruta);
// Quita del lote actual las parcelas que trajo la importación con ese sello; si no puede, lo
// avisa en una caja y devuelve false.
bool borrarImportados(Corrida& corrida, const QDateTime& sello);
