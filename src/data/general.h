#pragma once

#include <QString>

class Sesion;

// Rutinas compartidas por las ventanas de datos (módulo general).
QString ArmarCondicion(const Sesion& sesion);
// Borra el lote con todo lo suyo en una transacción; lanza ErrorBase si no pudo (no borra nada).
void BorrarPorCuitNumero(Sesion& sesion, const QString& cuit, qint32 numero);
QString SoloDigitos(const QString& texto);
// C.U.I.T. escrito "##-########-#" (los dígitos que haya, sin completar).
QString CuitConGuiones(const QString& cuit);
QString RutaCorta(const QString& ruta);
// Verdadero si el texto cabe tal cual en un registro de posiciones fijas en ISO-8859-1: ningún
// carácter fuera de ese juego ni de control (un carácter ajeno se escribiría como referencia
// "&#...;" y correría las posiciones; uno de control rompe el documento).
bool TextoLatin1Imprimible(const QString& texto);
// El primer carácter que TextoLatin1Imprimible rechaza, o -1 si no hay ninguno.
qsizetype PrimerCaracterNoLatin1(const QString& texto);

// Apertura y comprobación de las bases. Los fallos llegan a quien llama como ErrorBase.
// CompruebaBase: false si el archivo no se pudo abrir.
bool CompruebaBase(Sesion& sesion, const QString& ruta);
// Abre la base local y Sistema.mdb; si algo falla no deja ninguna abierta.
void AbrirBases(Sesion& sesion, bool exclusiva);
// Agrega a Parcelas las columnas tardías y los índices que falten. Lanza ErrorBase si falla.
void MigrarColumnas(Sesion& sesion);
// Se asegura de que exista Calix.mdb (o el esquema en el servidor); lanza ErrorBase con el
// motivo si hay que terminar la aplicación.
void ComprueboYCreoBase(Sesion& sesion);
