#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class CBaseDatos;

// Una fila del formato de importación (tabla importacion de Sistema.mdb).
struct CampoFormato {
    int orden = 0;
    int desde = 0;
    int hasta = 0;
    int longitud = 0;
    QString tipo;  // tal como está guardado
    QString conCepto;
    QString rubro;
    QString subrubro;
    int esindice = 0;  // 0 cuando es nulo
    QVariant valorMi;  // nulo: sin cota
    QVariant valorMa;
    // Nulos tal como vienen de la base, para la grilla.
    bool tipoNulo = true;
    bool longitudNula = true;
};

// Un valor permitido de una lista de Tindices.
struct ValorIndice {
    QVariant valorposible;
    QString descripcion;
};

// Lee el formato; ordenado por `orden` salvo cuando ordenado es false (como la pasada de formato).
QList<CampoFormato> LeerFormato(CBaseDatos& sistema, bool ordenado = true);
// Valores permitidos de la lista IDTabPar.
QList<ValorIndice> LeerIndices(CBaseDatos& sistema, int idTabPar);

// Filas de la grilla del formato: Rubro, SubRubro, Concepto, Tipo de dato, Desde, Hasta.
QList<QStringList> cargarFormato(CBaseDatos& sistema);
QStringList EncabezadoFormato();
