#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "services/CFormulario.h"

class QWidget;
class QComboBox;
class QAbstractButton;
class QHeaderView;
class CMensajes;

// Valor que cada ventana guarda para el servicio de formularios.
struct DatosFormulario {
    CMensajes* mensajes = nullptr;
};

// Parte del servicio de formularios que recorre los controles de una ventana por sus etiquetas.
// Las etiquetas son la propiedad dinámica "Tag"; DataField dice qué columna muestra un campo.
class CFormularioVentanas : public CFormulario {
  public:
    static void InicializarFormulario(QWidget* formulario, DatosFormulario& datos,
                                      CMensajes* mensajes);
    static void AplicarEstado(QWidget* formulario, const QString& estado, bool habilitar = true,
                              bool mostrar = true);
    static bool ValidarDatos(QWidget* formulario, const DatosFormulario& datos,
                             const QString& contenedor, bool avisar = true);
    static void MostrarRegistro(QWidget* formulario, const QString& controlDatos,
                                const CRegistros& registros, const QString& contenedor,
                                bool opcion = false);
    // La misma carga desde una fila ya leída (claves en minúsculas), p. ej. de un listado grande.
    static void MostrarRegistro(QWidget* formulario, const QString& controlDatos,
                                const QVariantMap& fila, const QString& contenedor,
                                bool opcion = false);
    static void LimpiarControles(QWidget* formulario, const QString& contenedor,
                                 bool opcion = false);
    static void LlenarCombo(CBaseDatos& conexion, const QString& sql, QComboBox* combo,
                            const QString& campoTexto, bool limpiar, const QString& campoDato,
                            bool conDato = true);
    static int BuscarEnCombo(const QString& valor, QComboBox* combo, bool porDato = true,
                             bool parcial = false);
    static void MarcarOrden(QHeaderView* encabezado, int columna, qint16& estadoOrden,
                            int opcion = 0);
    static void AsignarImagenes(const QList<QAbstractButton*>& botones);

    // Controles del formulario dentro del contenedor nombrado (todos si el nombre está vacío).
    static QList<QWidget*> Controles(QWidget* formulario, const QString& contenedor = {});
    static QString Etiqueta(const QWidget* control);

  private:
    static void llenarCampos(QWidget* formulario, const QString& controlDatos,
                             const QString& contenedor,
                             const std::function<std::optional<QVariant>(const QString&)>& valor);
};
