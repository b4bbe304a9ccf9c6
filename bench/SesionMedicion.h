#pragma once

#include <sys/resource.h>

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

// Tiempo de procesador del proceso: en una máquina compartida el reloj cuenta también la espera.
inline qint64 ProcesadorMs() {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return (uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) * 1000 +
           (uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1000;
}
