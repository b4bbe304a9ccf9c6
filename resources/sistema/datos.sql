-- Datos iniciales de la base de consulta; se cargan después de esquema.sql.
BEGIN;

INSERT INTO MsgConfig (NombreAplicativo, Mensaje, Activo) VALUES
  ('Calix - Operativo Varesta de Domicilios',
   'Bienvenido a Calix, el sistema de carga del Operativo Varesta de Domicilios de la provincia de Norvana. Desde aquí puede crear y abrir los lotes Varesta e importar los archivos de parcelas que le entregue la coordinación. Para cada parcela registre con cuidado los domicilios relevados en campo, verificando partido, localidad y código postal. Al cerrar cada lote genere los resultados a transmitir y envíelos por el medio indicado. Recuerde hacer una copia de resguardo de sus datos al terminar cada jornada.',
   1);

-- Formato fijo de los archivos de parcelas; los campos de texto no llevan rango.
INSERT INTO importacion (orden, desde, hasta, longitud, tipo, conCepto, rubro, subrubro, esindice, valorMi, valorMa) VALUES
  (1, 1, 6, 6, 'Numerico(Entero Largo)', 'Planilla', 'Parcela', 'Nomenclatura', NULL, 1, 999999),
  (2, 7, 9, 3, 'Numerico(Entero)', 'Partido', 'Parcela', 'Nomenclatura', NULL, 1, 999),
  (3, 10, 15, 6, 'Numerico(Entero Largo)', 'Partida', 'Parcela', 'Nomenclatura', NULL, 1, 999999),
  (4, 16, 19, 4, 'Numerico(Entero)', 'Parcela', 'Parcela', 'Nomenclatura', NULL, 0, 9999),
  (5, 20, 22, 3, 'Texto', 'Parcela (letra)', 'Parcela', 'Nomenclatura', NULL, NULL, NULL),
  (6, 23, 25, 3, 'Texto', 'Subparcela', 'Parcela', 'Nomenclatura', NULL, NULL, NULL),
  (7, 26, 27, 2, 'Numerico(Entero)', 'Circunscripción', 'Parcela', 'Nomenclatura', NULL, 0, 99),
  (8, 28, 29, 2, 'Texto', 'Sección', 'Parcela', 'Nomenclatura', NULL, NULL, NULL),
  (9, 30, 33, 4, 'Numerico(Entero)', 'Chacra', 'Parcela', 'Nomenclatura', NULL, 0, 9999),
  (10, 34, 35, 2, 'Texto', 'Chacra (letra)', 'Parcela', 'Nomenclatura', NULL, NULL, NULL),
  (11, 36, 39, 4, 'Numerico(Entero)', 'Quinta', 'Parcela', 'Nomenclatura', NULL, 0, 9999),
  (12, 40, 42, 3, 'Texto', 'Quinta (letra)', 'Parcela', 'Nomenclatura', NULL, NULL, NULL),
  (13, 43, 46, 4, 'Numerico(Entero)', 'Fracción', 'Parcela', 'Nomenclatura', NULL, 0, 9999),
  (14, 47, 49, 3, 'Texto', 'Fracción (letra)', 'Parcela', 'Nomenclatura', NULL, NULL, NULL),
  (15, 50, 53, 4, 'Numerico(Entero)', 'Manzana', 'Parcela', 'Nomenclatura', NULL, 0, 9999),
  (16, 54, 56, 3, 'Texto', 'Manzana (letra)', 'Parcela', 'Nomenclatura', NULL, NULL, NULL);

-- Partidos, localidades y códigos postales: localidades.sql.

COMMIT;
