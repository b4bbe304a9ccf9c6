#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

class ControlImportacion;

// Las cuatro pasadas sobre un archivo de parcelas: carga, formato, tipos e importación.
// Cada una llama a la siguiente; informan por el control de la corrida.
void verificarCarga(ControlImportacion& control, const QString& ruta);
void verificarFormato(ControlImportacion& control, const QString& ruta);
void verificarTipos(ControlImportacion& control, const QString& ruta);
void importarParcelas(ControlImportacion& control, const QString& ruta);
// Quita del lote actual las parcelas que trajo la importación con ese sello.
void borrarImportados(ControlImportacion& control, const QDateTime& sello);

// Controles de valores de la pasada de tipos.
bool esBooleano(QStringView texto);
bool esCuit(QStringView texto);
QString normalizarDecimal(const QString& texto);

// Números con la configuración regional que exige el sistema: coma decimal, punto de miles.
bool EsNumerico(QStringView texto);
// Valor de un texto numérico (EsNumerico); false si no lo es.
bool LeerNumero(QStringView texto, double& valor);
// Número inicial del texto: saltea blancos, el punto es decimal, corta en lo demás (0 si no hay).
double NumeroInicial(QStringView texto);
// Fecha día/mes/año con "/" o "-".
bool EsFecha(QStringView texto);

// Expresión SQL del texto de nomenclatura par_Nomen sobre las columnas de la tabla de paso.
QString ExpresionNomenclatura();
