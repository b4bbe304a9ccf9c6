#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include "services/ErrorBase.h"

class CBaseDatos;

// Copia masiva al servidor (COPY ... FROM STDIN, formato de texto), en la transacción abierta:
// las filas se juntan en bloques de 1 MB y viajan sin una sentencia por fila.
class CopiaServidor {
  public:
    // sql: "COPY tabla (columnas) FROM STDIN".
    CopiaServidor(CBaseDatos& base, const QString& sql);
    ~CopiaServidor();
    CopiaServidor(const CopiaServidor&) = delete;
    CopiaServidor& operator=(const CopiaServidor&) = delete;

    void entero(qint64 valor);
    void texto(QStringView valor);
    // Lo mismo con un texto que ya está en UTF-8 (el que se lee de otra base), sin convertirlo.
    void textoUtf8(QByteArrayView valor);
    void nulo();
    void finFila();
    // Agrega a destino el texto con el escape del formato de texto de COPY (\\, \t, \n, \r).
    static void Escapar(QByteArray& destino, QByteArrayView texto);
    // Envía lo que falta y cierra la copia; ErrorBase con el error del servidor si falló.
    // Devuelve las filas copiadas.
    qint64 Terminar();
    // La fila de la copia (desde 1) que el servidor rechazó; 0 si no lo dijo.
    qint64 FilaFallida() const { return filaFallida_; }

  private:
    void separar();
    void enviar();

    CBaseDatos& base_;
    QByteArray bloque_;
    bool primera_ = true;
    bool abierta_ = false;
    qint64 filaFallida_ = 0;
};
