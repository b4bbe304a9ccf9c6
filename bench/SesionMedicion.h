#pragma once

#include <QString>

#include "data/Sesion.h"
#include "data/general.h"
#include "startup/Arranque.h"

// Lo que comparten los programas de medición: correr sin pantalla salvo que se pida otra cosa, y
// abrir las bases de una carpeta instalada con el lote elegido, como después del arranque.
inline void MedirSinPantalla() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

// Lanza ErrorBase si las bases no abren.
inline void AbrirLoteMedicion(Sesion& s, const QString& cuit, const QString& lote) {
    RegistrarAnotadores();
    AbrirBases(s, false);
    s.cuitActual = cuit;
    s.numeroActual = lote.toInt();
    s.condicionActual = ArmarCondicion(s);
}
