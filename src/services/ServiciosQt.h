/*
 * Declares the Qt versions of the message, system box and file dialog interfaces, so callers can
 * work against the base classes. None of the three holds state.
 */
#pragma once

#include "services/Mensajes.h"

class QWidget;

// Implementaciones de escritorio de los servicios de mensajes y diálogos.
class MensajesQt : public CMensajes {
  public:
    void MostrarAdvertencia(const QString& texto) override;
    void MostrarError(const QString& texto) override;
    void MostrarInformacion(const QString& texto) override;
    bool Confirmar(const QString& texto, const QString& titulo, bool opcion) override;
};

// Unlike MensajesQt, the caller gives the title and icon, and a question always proposes Sí.
class CajaSistemaQt : public CajaSistema {
  public:
    void Mostrar(const QString& texto, const QString& titulo, Icono icono) override;
    bool Preguntar(const QString& texto, const QString& titulo) override;
};

// An empty string means that the user cancelled.
class DialogosArchivoQt : public DialogosArchivo {
  public:
    QString AbrirArchivo(const QString& titulo, const QString& filtro) override;
    QString GuardarArchivo(const QString& titulo, const QString& filtro,
                           const QString& propuesto = QString()) override;
    QString ElegirCarpeta(const QString& titulo, const QString& inicial) override;
};
